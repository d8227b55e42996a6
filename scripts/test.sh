#!/usr/bin/env bash
# Builds Tarvik and runs every test: the source format check, the normal
# build, the Debian package installed and tried as a user, the tests under
# AddressSanitizer+UBSan, the engine, messaging and port tests under
# ThreadSanitizer, the Win32 build with its smoke run under Wine, and
# Tarvik.exe driven under Wine when the static Qt for MinGW is built here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

# The options are given in full each time: scripts/run.sh shares build/release
# and configures it without tests. Each build makes only what its stage runs.
build_and_test() {  # build-dir target ctest-args cmake-args...
  local dir=$1 target=$2 selection=$3; shift 3
  cmake -S . -B "$dir" -G Ninja -DTARVIK_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
  # shellcheck disable=SC2086  # the selection is a list of ctest arguments
  (cd "$dir" && ctest -j "$jobs" --timeout 600 --no-tests=error $selection)
}

echo "== source format"
bash scripts/format-check.sh

echo "== normal build (program, tests, benchmarks)"
build_and_test build/release all "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_GUI=ON \
  -DTARVIK_BENCH=ON

echo "== Debian package (installed, started by a user, closed with 終了)"
bash scripts/package-check.sh build/release

echo "== AddressSanitizer + UBSan (every test but the accessibility-bus check)"
ASAN_OPTIONS=detect_leaks=1 build_and_test build/asan tarvik_tests "-LE atspi" \
  -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=address -DTARVIK_GUI=ON -DTARVIK_BENCH=OFF

echo "== ThreadSanitizer (engine, messaging, ports)"
TSAN_OPTIONS=halt_on_error=1 build_and_test build/tsan tarvik_tsan_tests "-L tsan" \
  -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=thread -DTARVIK_GUI=OFF -DTARVIK_BENCH=OFF

echo "== Win32 (MinGW-w64 build, smoke run under Wine)"
bash scripts/win32-check.sh

# Building the static Qt for MinGW from nothing takes about 35 minutes on two
# cores, more than this command may take; once scripts/build-qt-mingw.sh (or
# build-windows.sh) has built it on this machine, every run tries Tarvik.exe.
echo "== Tarvik.exe under Wine (clicks and keys against COM9)"
if bash scripts/build-qt-mingw.sh --if-built >/dev/null 2>&1; then
  bash scripts/build-windows.sh
else
  echo "skipped: no static Qt for MinGW on this machine; bash scripts/build-windows.sh builds it and runs this stage"
fi
