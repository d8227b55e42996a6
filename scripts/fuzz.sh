#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and
# runs each for a while: scripts/fuzz.sh [seconds per target, default 60].
# Findings land in build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpus/<target>/ and is reused by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build/fuzz

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTARVIK_FUZZ=ON -DTARVIK_GUI=OFF -DTARVIK_TESTS=OFF -DTARVIK_BENCH=OFF >/dev/null
cmake --build "$dir" -j 2 --target tarvik_sendtext_fuzz tarvik_profile_fuzz

# The profile target writes a file per run; a RAM disk keeps that fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

status=0
for target in sendtext profile; do
  corpus=$dir/corpus/$target findings=$dir/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target: $seconds s"
  "$dir/fuzz/$target/tarvik_${target}_fuzz" -max_total_time="$seconds" -max_len=4096 \
    -dict="fuzz/$target/$target.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" || status=1
done
exit $status
