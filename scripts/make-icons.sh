#!/usr/bin/env bash
# Renders packaging/tarvik.svg into the bitmaps the platforms ask for: PNGs
# of every size the desktop and the window use (packaging/icons/tarvik-N.png)
# and the Windows icon of Tarvik.exe (packaging/icons/tarvik.ico, PNG
# entries). The bitmaps are kept in the repository, so a build needs no SVG
# renderer; run this again after changing the SVG. Needs rsvg-convert
# (Debian: librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=(16 22 24 32 48 64 128 256)
ico_sizes=(16 24 32 48 64 256)
for n in "${sizes[@]}"; do
  rsvg-convert -w "$n" -h "$n" packaging/tarvik.svg -o "packaging/icons/tarvik-$n.png"
done
python3 - "${ico_sizes[@]}" <<'PY'
import struct, sys
sizes = [int(n) for n in sys.argv[1:]]
images = [open(f"packaging/icons/tarvik-{n}.png", "rb").read() for n in sizes]
offset = 6 + 16 * len(images)
header = struct.pack("<HHH", 0, 1, len(images))
entries = b""
for n, data in zip(sizes, images):
    side = 0 if n == 256 else n  # 0 stands for 256 in an icon directory
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("packaging/icons/tarvik.ico", "wb") as ico:
    ico.write(header + entries + b"".join(images))
PY
