#!/usr/bin/env bash
# Builds Tarvik.exe: the whole program for 64-bit Windows, cross-built with
# MinGW-w64 against a static Qt (built first by build-qt-mingw.sh when its
# cache folder is not complete), one file with no DLLs beside it. Then runs it
# under Wine on a virtual display, driven by clicks and keys, against a
# pseudo-terminal mapped as COM9 (tests/win32/wine_scenario.py), unless
# TARVIK_WINE_SCENARIO=0. Its screenshot of the monitoring window is left as
# build/windows/tarvik-windows.png (docs/tarvik-windows.png is a copy of it).
# Then starts it once more in a prefix that maps no Windows font name to an
# installed face, as a Windows without the Japanese supplemental fonts, and
# checks from its pixels that the spin edits draw digits and the tab captions
# show whole (build/windows/tarvik-windows-plain-fonts.png).
#
# Prints where Tarvik.exe is on its last line of output.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

qt=$(bash scripts/build-qt-mingw.sh | tail -n1)
build=build/windows

echo "== Tarvik.exe (MinGW-w64, Qt from $qt)" >&2
# The tree of the Win32 checks (scripts/win32-check.sh): the toolchain file
# adds the cross-built Qt to what CMake finds; moc, rcc and uic are Debian's.
cmake -S . -B "$build/mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DTARVIK_QT_PREFIX="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DTARVIK_QT_TRANSLATIONS=/usr/share/qt6/translations \
  -DTARVIK_GUI=ON -DTARVIK_TESTS=OFF -DTARVIK_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build/mingw" -j "$(nproc)" --target tarvik >&2
exe=$repo/$build/mingw/src/app/Tarvik.exe

if [ "${TARVIK_WINE_SCENARIO:-1}" != 0 ]; then
  echo "== Tarvik.exe under Wine" >&2
  cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$build/libptymodemlines.so" \
    tests/win32/PtyModemLines.c -ldl
  # -B: no __pycache__ in the source tree.
  timeout 900 python3 -B tests/win32/wine_scenario.py --exe "$exe" \
    --work "$repo/$build/scenario" --preload "$repo/$build/libptymodemlines.so" \
    --screenshot "$repo/$build/tarvik-windows.png" >&2
  timeout 600 python3 -B tests/win32/wine_scenario.py --exe "$exe" \
    --work "$repo/$build/scenario-plain-fonts" --preload "$repo/$build/libptymodemlines.so" \
    --without-font-replacements --screenshot "$repo/$build/tarvik-windows-plain-fonts.png" >&2
fi
echo "$exe"
