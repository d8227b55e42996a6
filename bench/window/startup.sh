#!/usr/bin/env bash
# Start-up time of Tarvik to its first shown window (median of N runs in a
# virtual X display) and the resident memory of the idle window.
#
#   bash bench/window/startup.sh [path/to/tarvik] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."

exe=${1:-build/release/src/app/tarvik}
runs=${2:-5}
if [ ! -x "$exe" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target tarvik
fi

display=":${TARVIK_DISPLAY:-96}"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

times=()
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "$exe" 2>/dev/null &
  app=$!
  until xdotool search --onlyvisible --name 'Tarvik \(Serial Tester\)' >/dev/null 2>&1; do
    sleep 0.005
  done
  shown=$(date +%s%N)
  times+=($(( (shown - start) / 1000000 )))
  if [ "$run" -eq "$runs" ]; then
    sleep 2  # idle
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
  fi
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(printf '%s\n' "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
echo "start-up to first shown window, ms: ${times[*]} (median $median)"
echo "resident memory of the idle window: $rss KiB"
