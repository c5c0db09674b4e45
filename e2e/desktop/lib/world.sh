#!/usr/bin/env bash
# One desktop test file's world, started inside its own network namespace: a private session bus, an
# unlocked keyring in a private folder and an X display of its own; then the command (the test file).
# It runs itself a second time inside the new session bus.
set -euo pipefail

if [ -z "${TOLVANE_WORLD_BUS:-}" ]; then
  # the keyring's control socket and the bus's helpers live here, not in a folder shared with others
  XDG_RUNTIME_DIR=$(mktemp -d -t tolvane-desktop-world-XXXXXX)
  export XDG_RUNTIME_DIR
  status=0
  TOLVANE_WORLD_BUS=1 dbus-run-session -- "$0" "$@" || status=$?
  # a document portal that a browser started on the bus leaves its file system mounted here
  if mountpoint -q "$XDG_RUNTIME_DIR/doc"; then
    fusermount -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null || umount -l "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true
  fi
  # the test's own outcome stands, whatever is left behind
  rm -rf "$XDG_RUNTIME_DIR" || echo "[world] could not remove $XDG_RUNTIME_DIR" >&2
  exit "$status"
fi
unset TOLVANE_WORLD_BUS

keyring=
xvfb=
end_world() {
  for pid in $xvfb $keyring; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap end_world EXIT

# An empty password would create no login keyring. In the foreground, so that it ends with the world.
echo -n "tolvane-test" | XDG_DATA_HOME="$XDG_RUNTIME_DIR/keyring-data" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
keyring=$!
has_secrets() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
for ((i = 0; i < 300; i++)); do
  has_secrets && break
  kill -0 "$keyring" 2>/dev/null || break
  sleep 0.1
done
has_secrets || { echo "[desktop] the keyring did not start:" >&2; cat "$XDG_RUNTIME_DIR/keyring.log" >&2; exit 1; }

# A display number that no other X server on this machine holds: Xvfb takes the number's lock file
# or ends at once. (Xvfb choosing by itself, -displayfd, takes no lock and would give every network
# namespace :0, whose socket file they would then remove for each other.)
display=
for ((n = 100; n < 1000; n++)); do
  [ -e "/tmp/.X$n-lock" ] && continue
  # no auto-repeat: on a loaded machine a key that xdotool presses and releases late would repeat
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -r 2>"$XDG_RUNTIME_DIR/xvfb.log" &
  xvfb=$!
  # ready once the lock names it and its socket is there
  for ((i = 0; i < 300; i++)); do
    kill -0 "$xvfb" 2>/dev/null || break
    if [ "$({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ] && [ -S "/tmp/.X11-unix/X$n" ]; then
      display=$n
      break
    fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$display" ] || { echo "[desktop] no X display could be started:" >&2; cat "$XDG_RUNTIME_DIR/xvfb.log" >&2; exit 1; }

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
