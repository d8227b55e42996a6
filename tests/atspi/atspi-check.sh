#!/usr/bin/env bash
# Checks Tarvik through the accessibility bus (AT-SPI), as a screen reader or
# UI automation sees it, in a private D-Bus session.
#
#   bash tests/atspi/atspi-check.sh path/to/tarvik path/to/tarvik-farend
#
# Exit status 77 (a skip for ctest) when a service the check needs cannot
# start for a reason outside the program; the message says which.
set -u
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 path/to/tarvik path/to/tarvik-farend" >&2
  exit 2
fi
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (package dbus-bin)"
command -v dbus-send >/dev/null || skip "dbus-send is not installed (package dbus-bin)"
# pyatspi is Debian's package for the system interpreter, not for other Pythons.
python=/usr/bin/python3
"$python" -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("pyatspi") is None)' \
  2>/dev/null || skip "pyatspi is not installed for $python (package python3-pyatspi)"
dbus-run-session -- true 2>/dev/null || skip "a private D-Bus session cannot start"

# -B: no __pycache__ in the source tree.
exec timeout -k 5 60 dbus-run-session -- "$python" -B "$here/atspi_check.py" "$1" "$2"
