#!/usr/bin/env bash
# Builds the project's non-Qt parts for Windows with MinGW-w64, then runs the
# Win32 serial-port smoke program under Wine against a pseudo-terminal mapped
# as COM5 (tests/win32/smoke_driver.py holds its far end), the receive
# log's temporary-file smoke program and the settings file's rewrite-in-place
# smoke program; then tarvik-run.exe
# runs the AT-modem example against tests/win32/run_driver.py's modem on COM9.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

build=build/win32
mkdir -p "$build"
# The prefix lives in the build tree and is made only here, after every Wine
# package is installed. No Mono or Gecko prompts, no debug output, no display.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

echo "== Win32 build (MinGW-w64)"
# The tree Tarvik.exe is built in later (scripts/build-windows.sh), so that
# the libraries below the window are compiled once for both.
mingw=build/windows/mingw
cmake -S . -B "$mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTARVIK_GUI=OFF -DTARVIK_TESTS=OFF -DTARVIK_BENCH=OFF --no-warn-unused-cli >/dev/null
cmake --build "$mingw" -j "$(nproc)"

echo "== Win32 smoke run under Wine"
# Gives pseudo-terminals modem lines, without which Wine cancels every wait
# for characters on them; built with the native compiler, preloaded into Wine.
cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$build/libptymodemlines.so" \
  tests/win32/PtyModemLines.c -ldl
timeout 300 bash -c 'wineboot -i && wineserver -w'
# -B: no __pycache__ in the source tree.
timeout 120 python3 -B tests/win32/smoke_driver.py "$PWD/$build/libptymodemlines.so" -- \
  timeout 90 wine "$mingw/tests/win32/win32_comm_smoke.exe"
timeout 120 wine "$mingw/tests/win32/win32_receive_log_file_smoke.exe"
timeout 120 wine "$mingw/tests/win32/win32_profile_rewrite_smoke.exe"

echo "== tarvik-run.exe under Wine: the AT-modem example on COM9"
timeout 180 python3 -B tests/win32/run_driver.py "$PWD/$build/libptymodemlines.so" -- \
  timeout 120 wine "$mingw/src/run/tarvik-run.exe" examples/at-modem.seq --port 9 \
  --junit "$build/at-modem.xml"
