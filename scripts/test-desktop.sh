#!/usr/bin/env bash
# Desktop end-to-end tests: the real executable under Xvfb, driven by WebKitWebDriver, several files at
# once, each in a network namespace, session bus, keyring and display of its own (e2e/desktop/run.mjs).
# Further arguments pick test files by a part of their name.
set -euo pipefail
build_dir=${1:-build/shell}
shift || true
exec node "$(dirname "$0")/../e2e/desktop/run.mjs" "$build_dir" "$@"
