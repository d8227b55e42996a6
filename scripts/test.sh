#!/usr/bin/env bash
# Builds Tarvik and runs every test: the source format check, the normal
# build, the Debian package installed and tried as a user, the tests under
# AddressSanitizer+UBSan, the engine, messaging and port tests under
# ThreadSanitizer, the Win32 build with its smoke run under Wine, and
# Tarvik.exe built against a static Qt for MinGW and driven under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every package first, so that nothing below runs apt while another step does.
bash scripts/install-deps.sh --tests --windows

jobs=$(nproc)
started=$SECONDS
stage_start=$SECONDS
stage_name=""
# Prints how long the stage before took, and the new stage's name.
stage() {
  [ -z "$stage_name" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s (total $((SECONDS - started)) s)"
  stage_name=$1
  stage_start=$SECONDS
  [ "$1" = done ] || echo "== $1"
}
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

# The static Qt for MinGW (about 35 minutes on two cores the first time on a
# machine, then kept in /var/cache/tarvik) builds in the background at the
# lowest priority: it takes the cores the tests leave idle while they wait on
# ports, timers and Wine, and the compiles of the stages below keep theirs.
# Tarvik.exe, the last stage, waits for it.
mkdir -p build
qt_log=build/qt-mingw.log
# A session of its own, so that a failed stage can stop the whole build. The
# scheduler shares the cores between sessions before it looks at nice values,
# so the new session's own share is lowered too.
setsid bash -c '[ ! -w /proc/self/autogroup ] || echo 19 >/proc/self/autogroup
  exec nice -n 19 bash scripts/build-qt-mingw.sh' >"$qt_log" 2>&1 &
qt_build=$!
trap 'kill -- "-$qt_build" 2>/dev/null || true' EXIT

stage "source format"
bash scripts/format-check.sh

stage "normal build (program, tests, benchmarks)"
build_and_test build/release all "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_GUI=ON \
  -DTARVIK_BENCH=ON

stage "Debian package (installed, started by a user, closed with 終了)"
bash scripts/package-check.sh build/release

stage "AddressSanitizer + UBSan (every test but the accessibility-bus check)"
ASAN_OPTIONS=detect_leaks=1 build_and_test build/asan tarvik_tests "-LE atspi" \
  -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=address -DTARVIK_GUI=ON -DTARVIK_BENCH=OFF

stage "ThreadSanitizer (engine, messaging, ports)"
TSAN_OPTIONS=halt_on_error=1 build_and_test build/tsan tarvik_tsan_tests "-L tsan" \
  -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=thread -DTARVIK_GUI=OFF -DTARVIK_BENCH=OFF

stage "Win32 (MinGW-w64 build, smoke run under Wine)"
bash scripts/win32-check.sh

stage "Tarvik.exe under Wine (clicks and keys against COM9)"
qt_wait=$SECONDS
if ! wait "$qt_build"; then
  tail -n 40 "$qt_log" >&2
  echo "The static Qt for MinGW did not build; its whole log is $qt_log" >&2
  exit 1
fi
echo "(waited $((SECONDS - qt_wait)) s for the static Qt)"
bash scripts/build-windows.sh >/dev/null

stage "done"
