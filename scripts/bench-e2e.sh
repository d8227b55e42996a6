#!/usr/bin/env bash
# End-to-end benchmark: Tarvik's real window in a virtual X display (Xvfb, a
# real X server) monitors COMn, a pseudo-terminal on which tarvik-farend
# sends random bytes at 1 MB/s, in hex mode. It prints whether every byte
# reached the log in order, whether the far end ever blocked, Tarvik's CPU
# seconds and resident memory, and how the window kept painting and
# answering clicks. It runs a minute per run, so it is not part of ctest.
#
#   bash scripts/bench-e2e.sh [--seconds S | --bytes N] [--rate BYTES_PER_S|max] [--runs N] [--control]
#                             [--timeline]
#
# --rate max sends as fast as the pseudo-terminal takes the bytes; --bytes N
# sends N bytes however long that takes (a capture of gigabytes: the log
# file and the far end's record need that much room each in $TMPDIR).
# --control also runs the far end against a plain read loop after each run,
# to show how often the far end blocks on this machine whatever the reader.
# --timeline shows the timeline tab instead of hex mode while monitoring.
# The exit status is 1 when a run missed a target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
bytes=
rate=1000000
runs=1
control=0
timeline=()
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --bytes) bytes=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --control) control=1; shift ;;
    --timeline) timeline=(--timeline); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

build=${TARVIK_E2E_BUILD:-build/bench-release}
# GCC 12 reports a false -Wrestrict at -O3 in a std::string concatenation
# (GCC bug 105329); it stays a warning here so that Release builds.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-Wno-error=restrict >/dev/null
if ! cmake --build "$build" -j2 --target tarvik_e2e_bench tarvik-farend >"$build/bench-e2e-build.log" 2>&1; then
  cat "$build/bench-e2e-build.log"
  exit 2
fi
bench="$build/bench/e2e/tarvik_e2e_bench"
length=(--seconds "$seconds")
[[ -n $bytes ]] && length=(--bytes "$bytes")

status=0
for run in $(seq "$runs"); do
  echo "== run $run of $runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    env -u QT_QPA_PLATFORM "$bench" "${length[@]}" --rate "$rate" "${timeline[@]}" \
    2> >(grep -v XDG_RUNTIME_DIR >&2) || status=1
  if ((control)); then
    "$bench" --plain-reader "${length[@]}" --rate "$rate"
  fi
done
exit "$status"
