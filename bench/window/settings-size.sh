#!/usr/bin/env bash
# Start and close times of Tarvik with a large settings file: a portable copy
# of the program in a temporary folder beside a Tarvik.ini of SIZE megabytes
# (comment lines of other programs around the 13 keys), in a virtual X
# display. Start: until the window is shown (the settings are loaded before
# it maps). Close: from the click on 終了 until the process has ended (the
# settings are saved before it ends).
#
#   bash bench/window/settings-size.sh [path/to/tarvik] [size-MB]
set -euo pipefail
cd "$(dirname "$0")/../.."

exe=${1:-build/release/src/app/tarvik}
size=${2:-100}
[ -x "$exe" ] || { echo "no $exe; build the target tarvik first" >&2; exit 1; }

folder=$(mktemp -d)
display=":${TARVIK_DISPLAY:-95}"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$folder"' EXIT
export DISPLAY="$display"
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

cp "$exe" "$folder/tarvik"
python3 - "$folder/Tarvik.ini" "$size" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = b"; " + b"x" * 97 + b"\r\n"
filler = line * (megabytes * 1024 * 1024 // len(line) // 2)
with open(path, "wb") as f:
    f.write(b"[Other]\r\n" + filler)
    f.write(b"[Device]\r\nPort=3\r\nBaudRate=6\r\n[Memory]\r\nMemory1=AT\r\n")
    f.write(b"[More]\r\n" + filler)
PY
echo "Tarvik.ini: $(stat -c %s "$folder/Tarvik.ini") bytes"

ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

start=$(date +%s%N)
"$folder/tarvik" 2>/dev/null &
app=$!
window=$(xdotool search --sync --onlyvisible --name 'Tarvik \(Serial Tester\)' | head -1)
echo "start to shown window: $(ms_since "$start") ms"

start=$(date +%s%N)
xdotool mousemove --window "$window" 106 563 click 1  # 終了
wait "$app"
app=""
echo "終了 to process end: $(ms_since "$start") ms"
grep -q $'^Port=3\r$' "$folder/Tarvik.ini" && echo "settings kept: Port=3" ||
  echo "settings lost" >&2
