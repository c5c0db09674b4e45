#!/usr/bin/env bash
# Desktop end-to-end tests: the real executable under Xvfb, driven by WebKitWebDriver.
# They run in a private network namespace: the release web build knows only the stand-ins'
# default ports, and a namespace of its own lets several runs on one machine use them.
set -euo pipefail
# further arguments pick test files by a part of their name
build_dir=${1:-build/shell}
shift || true
if [ "${TOLVANE_DESKTOP_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare --net --map-root-user); fi
  if "${ns[@]}" bash -c 'ip link set lo up' 2>/dev/null; then
    exec env TOLVANE_DESKTOP_NETNS=1 "${ns[@]}" bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$build_dir" "$@"
  fi
  # a container that forbids namespaces: the default ports are used directly, one run at a time
  echo "[desktop] no private network namespace here; the stand-ins take their default ports on this machine" >&2
fi
exec dbus-run-session -- bash -c '
  # an empty password creates no login keyring; a private folder keeps runs independent
  echo -n "tolvane-test" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  xvfb-run -a -s "-screen 0 1280x1024x24" node e2e/desktop/run.mjs "$0" "$@"
' "$build_dir" "$@"
