#!/usr/bin/env bash
# Starts Tarvik in a virtual X display and takes a screenshot of its window
# into docs/tarvik.png (the picture the README shows). Run it again whenever
# the layout changes.
#
#   bash scripts/screenshot.sh [path/to/tarvik]
set -euo pipefail
cd "$(dirname "$0")/.."

exe=${1:-build/release/src/app/tarvik}
if [ ! -x "$exe" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target tarvik
fi

display=":${TARVIK_DISPLAY:-97}"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The settings file lives beside the executable; the picture shows a first
# start, so an existing one is set aside meanwhile.
ini="$(dirname "$exe")/Tarvik.ini"
[ -e "$ini" ] && mv "$ini" "$ini.screenshot-saved"
restore_ini() { [ -e "$ini.screenshot-saved" ] && mv "$ini.screenshot-saved" "$ini" || true; }
trap 'cleanup; restore_ini' EXIT

"$exe" &
app=$!
window=$(xdotool search --sync --onlyvisible --name 'Tarvik \(Serial Tester\)' | head -1)
sleep 1  # let the first paint finish
mkdir -p docs
import -window "$window" docs/tarvik.png
echo "docs/tarvik.png: $(identify -format '%wx%h' docs/tarvik.png)"
