#!/usr/bin/env bash
# Core data: page tree rebuild and serialisation, Markdown rendering.
set -euo pipefail
cd "$(dirname "$0")/../.."
# a collection before each timed run keeps one run's garbage out of the next one's time
npx tsx --expose-gc bench/core-data/bench.ts
