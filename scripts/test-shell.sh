#!/usr/bin/env bash
# Shell unit tests (CTest). The key-store tests need a Secret Service: a private D-Bus session with an unlocked keyring.
set -euo pipefail
build_dir=${1:-build/shell}
exec dbus-run-session -- bash -c '
  # an empty password creates no login keyring; a private folder keeps runs independent
  echo -n "tolvane-test" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir "$0" --output-on-failure -j "$(nproc)"
' "$build_dir"
