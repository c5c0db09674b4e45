#!/usr/bin/env bash
# Runs every benchmark in bench/ and prints its figures against its budget.
set -euo pipefail
build_dir=${1:-build/shell}
for b in bench/*/run.sh; do
  [[ -f $b ]] || continue
  echo "== $(dirname "$b")"
  bash "$b" "$build_dir"
done
