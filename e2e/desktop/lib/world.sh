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
  # a display number that no other X server on this machine holds: Xvfb takes the number's lock file
  # or ends at once. (Xvfb choosing by itself, -displayfd, takes no lock and would give every network
  # namespace :0, whose socket file they would then remove for each other.)
  display=
  for ((n = 100; n < 1000; n++)); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp 2>"$XDG_RUNTIME_DIR/xvfb.log" &
    xvfb=$!
    # ready once the lock names it and its socket is there
    for ((i = 0; i < 100; i++)); do
      kill -0 "$xvfb" 2>/dev/null || break
      if [ "$({ tr -d " " <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ] && [ -S "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
      sleep 0.1
    done
    [ -n "$display" ] && break
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  [ -n "$display" ] || { cat "$XDG_RUNTIME_DIR/xvfb.log" >&2; exit 1; }
  status=0
  DISPLAY=":$display" "$@" || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  exit "$status"
' tolvane-desktop-world "$@" || status=$?
exit "$status"
