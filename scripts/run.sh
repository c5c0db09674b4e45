#!/usr/bin/env bash
# Starts the stand-ins on their default loopback ports, then the application; stops the stand-ins when it closes.
set -euo pipefail
cd "$(dirname "$0")/.."
# node itself (not the npx wrapper) receives the kill below and stops the stand-ins
node --import tsx stand-ins/start.ts &
standins=$!
trap 'kill $standins 2>/dev/null || true' EXIT
./tolvane
