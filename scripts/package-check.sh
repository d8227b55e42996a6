#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would: the validators of
# the desktop entry, the AppStream metadata and the package, then dpkg -i,
# /usr/bin/tarvik started by an ordinary user in a virtual X display and
# closed with 終了, after which the settings must be in that user's
# ~/.config/tarvik/Tarvik.ini. Removes the package and the user afterwards,
# so it can run again on the same machine. Needs root.
#
#   bash scripts/package-check.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
user=tarvik-pkgcheck
display=":${TARVIK_DISPLAY:-93}"
app_id=io.github.tarvik.Tarvik
title='Tarvik (Serial Tester)'

fail() { echo "package check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i, a user of its own)"

echo "== package"
deb=$(bash scripts/package.sh "$build" | tail -n1)
echo "$deb: $(stat -c %s "$deb") bytes"

echo "== validators"
desktop-file-validate "packaging/$app_id.desktop"
appstreamcli validate --no-net "packaging/$app_id.metainfo.xml"
lintian --fail-on error,warning "$deb"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  dpkg -r tarvik >/dev/null 2>&1 || true
  if id "$user" >/dev/null 2>&1; then userdel -r "$user" 2>/dev/null || true; fi
}
trap cleanup EXIT

echo "== installed"
dpkg -i "$deb" >/dev/null
id "$user" >/dev/null 2>&1 || useradd -m "$user"
home=$(getent passwd "$user" | cut -d: -f6)
ini="$home/.config/tarvik/Tarvik.ini"
rm -rf "$home/.config/tarvik"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

wm_class=$(sed -n 's/^StartupWMClass=//p' "packaging/$app_id.desktop")

# Starts the program (default: the installed one) as the user, checks that
# the desktop finds its window by the desktop entry's StartupWMClass, closes
# it with 終了 and waits until it has ended.
run_and_close() {
  local program=${1:-/usr/bin/tarvik}
  # A login shell: nothing of the caller's environment reaches the program.
  su - "$user" -c "LANG=ja_JP.UTF-8 DISPLAY=$display exec $program" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tarvik' | head -1) ||
    fail "no window"
  local name
  name=$(xdotool getwindowname "$window")
  [ "$name" = "$title" ] || fail "title bar reads \"$name\", not \"$title\""
  xdotool search --class "^$wm_class\$" | grep -qx "$window" ||
    fail "the window's class is not the desktop entry's StartupWMClass $wm_class"
  xdotool mousemove --window "$window" 106 563 click 1  # 終了
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2>/dev/null || fail "終了 did not end the program"
  wait "$pid" || true
  unset 'pids[-1]'
}

run_and_close
[ -f "$ini" ] || fail "no settings in $ini"
[ ! -e /usr/bin/Tarvik.ini ] || fail "settings written beside /usr/bin/tarvik"
[ "$(stat -c %U "$ini")" = "$user" ] || fail "$ini does not belong to $user"
[ "$(grep -c '=' "$ini")" -eq 13 ] || fail "$ini does not hold the 13 keys"
grep -q $'^Port=1\r$' "$ini" || fail "$ini lacks Port=1"

# A value changed in the file is read at the next start and written back.
sed -i 's/^Port=1\r$/Port=5\r/' "$ini"
run_and_close
grep -q $'^Port=5\r$' "$ini" || fail "the next start did not keep Port=5 from $ini"
[ -z "$(find "$home/.config/tarvik" -name '*.tmp')" ] || fail "temporary file left"

echo "== manual pages and icons"
for page in /usr/share/man/man1/tarvik.1.gz /usr/share/man/ja/man1/tarvik.1.gz; do
  [ -n "$(LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -m1 tarvik)" ] || fail "no manual page $page"
done
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x$size/apps/tarvik.png" ] || fail "no ${size}px icon"
done

echo "== a portable copy the user cannot write, shipped with its settings"
portable=$(mktemp -d /opt/tarvik-portable.XXXXXX)
cp /usr/bin/tarvik "$portable/"
printf '[Device]\r\nPort=6\r\n' >"$portable/Tarvik.ini"
chmod 0444 "$portable/Tarvik.ini"
chmod 0755 "$portable"
rm -rf "$home/.config/tarvik"
run_and_close "$portable/tarvik"
grep -q $'^Port=6\r$' "$ini" || fail "the copy did not show the settings it ships with"
[ "$(cat "$portable/Tarvik.ini")" = $'[Device]\r\nPort=6\r' ] || fail "the shipped file was changed"
rm -rf "$portable"

echo "package check passed: $deb installed, started by $user, settings in $ini"
