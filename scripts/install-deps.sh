#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvik needs to build, test and run.
# Only missing packages are fetched, so a second run costs a few seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
  fonts-ipafont-gothic
  xvfb xauth x11-apps xdotool libxtst-dev imagemagick
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon dbus-session-bus-common
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine wine64 python3
  locales
)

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
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The ja_JP.UTF-8 locale is missing and not root: run as root or generate it yourself." >&2
    exit 1
  fi
  localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi
