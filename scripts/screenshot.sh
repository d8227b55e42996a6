#!/usr/bin/env bash
# Starts Tarvik in a virtual X display and takes the README's pictures:
#   docs/tarvik.png             the window at its first start
#   docs/tarvik-monitoring.png  monitoring COM9, where tarvik-farend sends
#                               Japanese text, shown in text mode
# Run it again whenever the layout changes.
#
#   bash scripts/screenshot.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
if [ ! -x "$build/src/app/tarvik" ] || [ ! -x "$build/tools/farend/tarvik-farend" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target tarvik tarvik-farend
fi
app_dir="$build/src/app"
ini="$app_dir/Tarvik.ini"

display=":${TARVIK_DISPLAY:-97}"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids=($!)
saved=""
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -f "$ini"
  [ -n "$saved" ] && mv "$saved" "$ini"
  rmdir "$app_dir/dosdevices" 2>/dev/null  # only when the far end left it empty
  return 0
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The pictures need settings of their own; the user's are put back afterwards.
if [ -e "$ini" ]; then saved="$ini.screenshot-saved"; mv "$ini" "$saved"; fi

# Starts Tarvik and puts its window id into $window.
start_tarvik() {
  "$app_dir/tarvik" 2>/dev/null &
  pids+=($!)
  window=$(xdotool search --sync --onlyvisible --name 'Tarvik \(Serial Tester\)' | head -1)
}
stop_tarvik() { kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'; }

mkdir -p docs
start_tarvik
sleep 1  # let the first paint finish
import -window "$window" docs/tarvik.png
stop_tarvik

printf '[Device]\r\nPort=9\r\nBaudRate=12\r\nParity=0\r\nByteSize=8\r\nStopBits=0\r\nRTSControl=2\r\nDTRControl=1\r\n' >"$ini"
"$build/tools/farend/tarvik-farend" --port 9 --dir "$app_dir" --pattern text --rate 300 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
start_tarvik
sleep 0.5
xdotool mousemove --window "$window" 106 412 click 1  # 監視開始
sleep 1
xdotool mousemove --window "$window" 447 14 click 1   # テキストモード
sleep 2
import -window "$window" docs/tarvik-monitoring.png
echo "docs/tarvik.png, docs/tarvik-monitoring.png written"
