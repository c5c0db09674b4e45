#!/usr/bin/env bash
# Large inputs against the window: a project with one 20 MB page opened while another project is
# open, a project of 10,000 visible pages, a project with a 5 MB name. Each is handed to the
# application's own project loading (as a read project file is) in the shell and in Debian's
# Chromium on the same web build; reported are the time until it shows (the editor holds the long
# page's last words, the tree its last page, the name shows) and the longest stop of the page's
# thread meanwhile and for a second after. Reading the file through the bridge is not part of it.
# BENCH_RUNS sets the number of runs of each case (3); BENCH_STOPS=1 lists where each run's stops over
# 50 ms fell; BENCH_PROBE=lines runs lines.mjs instead
# (the layout of a step's lines by the rules they are under).
# Budget: no stop of the page over 200 ms, and each shows in at most 2x Chromium's time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build/shell}
[[ -x "$build_dir/tolvane" ]] || { echo "no shell in $build_dir: run make build-shell" >&2; exit 1; }
[[ -f dist/spa/index.html ]] || { echo "no web build in dist/spa: run make build-ui" >&2; exit 1; }
# the application's start reaches for the stand-ins' default ports: a private network namespace
# keeps it from meeting another run's
if [ "${BENCH_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare --net --map-root-user); fi
  if "${ns[@]}" bash -c 'ip link set lo up' 2>/dev/null; then
    exec env BENCH_NETNS=1 "${ns[@]}" bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
fi
dbus-run-session -- bash -c '
  echo -n "tolvane-bench" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  TOLVANE_BUILD_DIR="$0" xvfb-run -a -s "-screen 0 1280x1024x24" node --import tsx "bench/large-inputs/${BENCH_PROBE:-measure}.mjs" "$@"
' "$build_dir" "${BENCH_RUNS:-3}"
