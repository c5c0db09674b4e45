#!/usr/bin/env bash
# Streaming: a 4,000-token answer in one-token chunks; the run pipeline against a bare read in Node,
# then the mounted result card against a bare read in Chromium. Both print their figures.
set -uo pipefail
cd "$(dirname "$0")/../.."
status=0
npx tsx bench/streaming/bench.ts || status=1
npx tsx bench/streaming/card.ts || status=1
exit $status
