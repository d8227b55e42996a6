#!/usr/bin/env bash
# Builds Tarvik's Debian package and prints its path on the last line:
#
#   bash scripts/package.sh [build-folder]      (default build/release)
#
# Installs what building takes (scripts/install-deps.sh), configures the
# build folder when it is new (an existing one keeps its options), builds
# the program, its manual pages and changelog, and runs CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

bash scripts/install-deps.sh >&2
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TESTS=OFF \
    -DTARVIK_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target tarvik tarvik_changelog tarvik_manpages >&2
rm -f "$build"/tarvik_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/tarvik_*.deb
