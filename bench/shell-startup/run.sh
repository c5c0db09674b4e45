#!/usr/bin/env bash
# Start-up time and memory of the shell against Debian's Chromium (--app) on the same web build.
# Both load a copy of dist/spa whose start page runs one extra module script first; that script
# reports to a loopback server that the page's first script runs and each start mark the
# application sets, up to the first usable screen (the sign-in dialog of a fresh profile). The
# shell is built to write its own start-up phases to standard error.
# Then each signs in through the login form and opens a cloud project of the stand-ins whose page
# holds 20,000 words, and its memory is read again.
# With BENCH_SESSION=1, then the writer's session (bench/shell-startup/session.js, in the page): a switch to a second
# 20,000-word page and back; the first use of the selection's AI menu, the prompt selector
# (Alt+P), the settings, the hub and the creator's writing-style step, click to painted; and typing
# at 4 keys a second (xdotool, into the window) at the start and the end of a 500-, a 20,000- and a
# 50,000-word page: from the page taking a key to the next frame, and the longest gap between frames.
# Each report carries the moment the page marked, not the moment it arrived. BENCH_RUNS sets the
# number of runs (5); BENCH_TIMES_ONLY=1 leaves out the long page (and the session);
# BENCH_TYPING_SECONDS the typing at each place (15); BENCH_SHELL_B=<executable> runs a second
# build of the shell by turns with this one, in Chromium's place, to weigh a change.
# Budget: the shell shows its first usable screen in at most 0.8x Chromium's time and uses at most
# 0.65x its memory (PSS of all processes, and the pages its processes hold, each once, which does
# not move with what else runs on the machine) after it and after the long page; sign-in to the long
# page shown and a switch between two long pages take at most 1.2x Chromium's; each first use at
# most 300 ms and 1.5x Chromium's; typing in the 50,000-word page takes at most 1.2x the 500-word
# page's median, with no frame gap over 50 ms, in each program.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The release web build knows only the stand-ins' default ports: a private network namespace
# keeps them from colliding with other runs on this machine.
if [ "${BENCH_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare --net --map-root-user); fi
  if "${ns[@]}" bash -c 'ip link set lo up' 2>/dev/null; then
    exec env BENCH_NETNS=1 "${ns[@]}" bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  echo "[bench] no private network namespace here; the stand-ins take their default ports on this machine" >&2
fi
runs=${BENCH_RUNS:-5}
work=${BENCH_WORK:-build/bench-shell-startup}
spa_copy="$work/spa"

[[ -f dist/spa/index.html ]] || { echo "no web build in dist/spa: run make build-ui" >&2; exit 1; }
rm -rf "$spa_copy"
mkdir -p "$work"
cp -r dist/spa "$spa_copy"
node bench/shell-startup/probe.mjs prepare "$spa_copy"

# a release build of the shell (no automation, no tests) embedding the copy
cmake -S shell -B "$work/shell" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_WEBDRIVER=OFF -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_STARTUP_TRACE=ON \
  -DTOLVANE_FRONTEND_DIST="$(pwd)/$spa_copy" >/dev/null
cmake --build "$work/shell" -j "$(nproc)" >/dev/null

# a session bus with an unlocked keyring of its own, as a desktop session has, for both programs
dbus-run-session -- bash -c '
  echo -n "tolvane-bench" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  xvfb-run -a -s "-screen 0 1280x1024x24" node --import tsx bench/shell-startup/probe.mjs measure "$@"
' bash "$work/shell/tolvane" "$spa_copy" "$runs"
