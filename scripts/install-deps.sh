#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvik needs: by default only what building
# and running it takes (scripts/run.sh); with --tests also everything the
# tests, benchmarks, the Windows build and the package check use
# (scripts/test.sh). Only missing packages are fetched, so a second run costs
# a few seconds.
#
#   bash scripts/install-deps.sh [--tests]
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-translations-l10n
  fonts-ipafont-gothic fonts-dejavu-core
)
test_packages=(
  pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-apps xdotool libxtst-dev imagemagick
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon dbus-session-bus-common
  clang clang-format libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine wine64 python3
  desktop-file-utils appstream lintian
  locales
)

packages=("${run_packages[@]}")
tests=false
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}"); tests=true ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages and not root: run as root or install them yourself." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The window's texts are tried under the locale of Tarvik's users too.
if $tests && ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The ja_JP.UTF-8 locale is missing and not root: run as root or generate it yourself." >&2
    exit 1
  fi
  localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi
