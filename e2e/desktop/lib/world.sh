#!/usr/bin/env bash
# One desktop test file's world, started inside its own network namespace: a private session bus, an
# unlocked keyring in a private folder and an X display of its own; then the command (the test file).
set -euo pipefail
runtime=$(mktemp -d -t tolvane-desktop-world-XXXXXX)
trap 'rm -rf "$runtime"' EXIT
# the keyring's control socket and the bus live here, not in a folder shared with other files
export XDG_RUNTIME_DIR=$runtime
status=0
dbus-run-session -- bash -c '
  set -euo pipefail
  # an empty password creates no login keyring
  echo -n "tolvane-test" | XDG_DATA_HOME="$XDG_RUNTIME_DIR/keyring-data" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # Xvfb takes the first free display number itself and tells it, so parallel files never race for one
  mkfifo "$XDG_RUNTIME_DIR/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$XDG_RUNTIME_DIR/display" 2>"$XDG_RUNTIME_DIR/xvfb.log" &
  xvfb=$!
  read -r display <"$XDG_RUNTIME_DIR/display" || { cat "$XDG_RUNTIME_DIR/xvfb.log" >&2; exit 1; }
  status=0
  DISPLAY=":$display" "$@" || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  exit "$status"
' tolvane-desktop-world "$@" || status=$?
exit "$status"
