#!/usr/bin/env bash
# Fails when a C or C++ source of ours is not laid out as .clang-format says;
# clang-format names each file and line. `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
