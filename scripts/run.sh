#!/usr/bin/env bash
# Builds Tarvik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TESTS=OFF -DTARVIK_BENCH=OFF >/dev/null
cmake --build build/release --target tarvik
exec build/release/src/app/tarvik
