#!/usr/bin/env bash
# Large writes through the bridge against everything else: while the page writes 100 MB, 200 MB or
# four files of 100 MB at once, it calls the shell again and again with a small call and keeps a
# 5 ms timer; the longest wait of a small call and the longest gap of the timer are reported.
# The shell is the test build (WebKit automation on) of the given build folder, serving the real
# application; the files go to the application's own data folder, where the page may write.
# BENCH_RUNS sets the number of runs of each case (3).
# Budget: no small call waits more than 200 ms, and the page's event loop never stops 200 ms,
# behind a write of any size.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build/shell}
# the application's start reaches for the stand-ins' default ports: a private network namespace
# keeps it from meeting another run's
if [ "${BENCH_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare --net --map-root-user); fi
  if "${ns[@]}" bash -c 'ip link set lo up' 2>/dev/null; then
    exec env BENCH_NETNS=1 "${ns[@]}" bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
fi
[[ -x "$build_dir/tolvane" ]] || { echo "no shell in $build_dir: run make build-shell" >&2; exit 1; }
dbus-run-session -- bash -c '
  echo -n "tolvane-bench" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  TOLVANE_BUILD_DIR="$0" xvfb-run -a -s "-screen 0 1280x1024x24" node bench/bridge-write/measure.mjs "$@"
' "$build_dir" "${BENCH_RUNS:-3}"
