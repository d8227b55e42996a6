#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvik needs: by default only what building
# and running it takes (scripts/run.sh); with --tests also everything the
# tests, benchmarks, the Win32 smoke and the package check use
# (scripts/test.sh); with --windows what building Tarvik.exe and running it
# under Wine take (scripts/build-windows.sh), including a deb-src entry so
# that Qt's own source package can be fetched. Only missing pieces are added,
# so a second run costs a few seconds.
#
#   bash scripts/install-deps.sh [--tests] [--windows]
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-translations-l10n
  fonts-ipafont-gothic fonts-dejavu-core
)
test_packages=(
  pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev libexpat1-dev
  xvfb xauth x11-apps xdotool libxtst-dev imagemagick
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon dbus-session-bus-common
  clang clang-format libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine wine64 python3
  desktop-file-utils appstream lintian
  locales
)
windows_packages=(
  dpkg-dev patch g++-mingw-w64-x86-64 qt6-base-dev-tools
  wine wine64 xvfb xauth xdotool x11-apps imagemagick python3 python3-tk
)

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$1: run as root or do it yourself." >&2
    exit 1
  fi
}

packages=("${run_packages[@]}")
tests=false
windows=false
for option in "$@"; do
  case "$option" in
    --tests) packages+=("${test_packages[@]}"); tests=true ;;
    --windows) packages+=("${windows_packages[@]}"); windows=true ;;
    *) echo "usage: $0 [--tests] [--windows]" >&2; exit 2 ;;
  esac
done

# The source entry mirrors the archives and suites the binary entries already
# use, in a file of its own so the system's own list stays as it is.
updated=false
if $windows && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
  ! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
  need_root "No deb-src entry for apt"
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/tarvik-deb-src.sources
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/tarvik-deb-src.list
  fi
  apt-get update -qq
  updated=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  need_root "Missing packages (${missing[*]})"
  export DEBIAN_FRONTEND=noninteractive
  $updated || apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The window's texts are tried under the locale of Tarvik's users too.
if $tests && ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  need_root "The ja_JP.UTF-8 locale is missing"
  localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi
