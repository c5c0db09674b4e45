#!/usr/bin/env bash
# Desktop end-to-end tests: the real executable under Xvfb, driven by WebKitWebDriver.
set -euo pipefail
build_dir=${1:-build/shell}
exec dbus-run-session -- bash -c '
  # an empty password creates no login keyring; a private folder keeps runs independent
  echo -n "tolvane-test" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  xvfb-run -a -s "-screen 0 1280x1024x24" node e2e/desktop/run.mjs "$0"
' "$build_dir"
