#!/usr/bin/env bash
# Editor typing latency: key press to committed transaction, large page against small page.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx tsx bench/editor/bench.ts
