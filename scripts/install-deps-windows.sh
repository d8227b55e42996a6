#!/usr/bin/env bash
# Installs what the Windows build needs on Debian 12: the MinGW-w64 compilers,
# Qt's host tools (moc, rcc, uic) and Japanese translations, Wine with a
# display and xdotool for the run under Wine, and a deb-src entry so that
# Qt's own source package can be fetched. Only missing pieces are added, so a
# second run costs a few seconds.
set -euo pipefail

packages=(
  cmake ninja-build dpkg-dev python3
  g++-mingw-w64-x86-64 qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  wine wine64 xvfb xauth xdotool x11-apps imagemagick fonts-ipafont-gothic
)

# The source entry mirrors the archives and suites the binary entries already
# use, in a file of its own so the system's own list stays as it is.
system_sources=/etc/apt/sources.list.d/debian.sources
src_sources=/etc/apt/sources.list.d/tarvik-deb-src.sources

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$1: run as root or do it yourself." >&2
    exit 1
  fi
}

updated=no
if [ ! -e "$src_sources" ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
  ! grep -qs '^deb-src' /etc/apt/sources.list; then
  need_root "No deb-src entry for apt"
  if [ -e "$system_sources" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$system_sources" >"$src_sources"
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/tarvik-deb-src.list
  fi
  apt-get update -qq
  updated=yes
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  need_root "Missing packages (${missing[*]})"
  export DEBIAN_FRONTEND=noninteractive
  [ "$updated" = yes ] || apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
