#!/usr/bin/env bash
# The floor under the shell's start-up ratios: a bare WebKitGTK window (one web view, no services,
# no asset table) against Debian's Chromium (--app) on the same plain page of the component pack,
# served over loopback to both. What the shell adds shows against these figures; what they show
# alone is the engine's own cost on this machine. BENCH_RUNS sets the number of runs (5).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${BENCH_RUNS:-5}
work=${BENCH_WORK:-build/bench-webview-floor}
mkdir -p "$work"

# shellcheck disable=SC2046 # pkg-config's flags are meant to split
cc -O2 -o "$work/bare" bench/webview-floor/bare.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
# its root holds no configuration: the plain page builds with the defaults
npx vite build bench/webview-floor/page --logLevel warn --base ./ --outDir "$(pwd)/$work/page" --emptyOutDir

# a session bus with an unlocked keyring, as the shell's own start-up benchmark gives both programs
dbus-run-session -- bash -c '
  echo -n "tolvane-bench" | XDG_DATA_HOME="$(mktemp -d)" gnome-keyring-daemon --unlock --components=secrets >/dev/null
  xvfb-run -a -s "-screen 0 1280x1024x24" node bench/webview-floor/measure.mjs "$@"
' bash "$work/bare" "$work/page" "$runs"
