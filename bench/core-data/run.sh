#!/usr/bin/env bash
# Core data: page tree rebuild and serialisation, Markdown rendering.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx tsx bench/core-data/bench.ts
