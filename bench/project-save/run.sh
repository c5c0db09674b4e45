#!/usr/bin/env bash
# Project save: quick saves of a 2,000-page project (about 10 MB) against JSON.stringify of the same record.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx tsx bench/project-save/bench.ts
