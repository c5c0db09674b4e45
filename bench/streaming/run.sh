#!/usr/bin/env bash
# Streaming: a 4,000-token answer in one-token chunks, the run pipeline against a bare read.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx tsx bench/streaming/bench.ts
