#!/usr/bin/env bash
# Builds every benchmark's page (and the floor benchmark's bare window) without timing anything,
# so that a change that breaks a benchmark fails the tests instead of the next `make bench`.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for page in bench/*/page; do
  name=$(basename "$(dirname "$page")")
  echo "[bench-build] $name"
  if [[ -f $page/main.ts ]]; then
    # pages in TypeScript mount the app's own components, with the app's build settings
    VITE_PAGE_ROOT="$(pwd)/$page" npx vite build --config vite.config.ts --outDir "$out/$name" --emptyOutDir --logLevel error
  else
    npx vite build "$page" --base ./ --outDir "$out/$name" --emptyOutDir --logLevel error
  fi
done
for source in bench/*/*.c; do
  [[ -f $source ]] || continue
  echo "[bench-build] $source"
  # shellcheck disable=SC2046 # pkg-config's flags are meant to split
  cc -O2 -Wall -Werror -o "$out/$(basename "$source" .c)" "$source" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
done
