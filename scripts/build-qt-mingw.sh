#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (MinGW-w64, posix threads) from
# Debian's own qt6-base source package, with only what Tarvik uses: Core, Gui,
# Widgets and the Windows platform plugin. The host tools (moc, rcc, uic) come
# from Debian's Qt. The result goes into a cache folder outside the clone,
# named by Qt version and a hash of the options; a complete folder (its stamp
# file is written last) is left as it is. The hash covers the patches in
# packaging/qt too, so a changed patch builds a new Qt.
#
# Prints the Qt install folder on its last line of output.
# Environment: TARVIK_QT_CACHE (default /var/cache/tarvik), TARVIK_QT_JOBS
# (default: number of cores).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
bash "$repo/scripts/install-deps.sh" --windows >&2

cache=${TARVIK_QT_CACHE:-/var/cache/tarvik}
jobs=${TARVIK_QT_JOBS:-$(nproc)}
toolchain=$repo/cmake/mingw-w64.cmake

# Desktop OpenGL stays on: without it the Windows platform plugin of 6.4.2
# does not compile, and MinGW ships opengl32 anyway. What Tarvik never draws
# with is left out to shorten the build: the Direct2D platform plugin, the
# FreeType engine (Windows fonts go through GDI/DirectWrite), JPEG and GIF.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_opengl_desktop=ON
  -DFEATURE_direct2d=OFF
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_freetype=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
  # Widgets, dialogs and formats Tarvik never shows or reads: each one left out
  # is source Qt does not compile. The file dialog's views, the message and
  # progress boxes, menus, spin boxes and text edits stay. XPM stays too: drag
  # and drop needs it, and Qt 6.4's QApplication does not compile without.
  -DFEATURE_graphicsview=OFF
  -DFEATURE_mdiarea=OFF
  -DFEATURE_calendarwidget=OFF
  -DFEATURE_datetimeedit=OFF
  -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_fontcombobox=OFF
  -DFEATURE_inputdialog=OFF
  -DFEATURE_errormessage=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_lcdnumber=OFF
  -DFEATURE_dial=OFF
  -DFEATURE_keysequenceedit=OFF
  -DFEATURE_columnview=OFF
  -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_splashscreen=OFF
  -DFEATURE_toolbox=OFF
  -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_undoview=OFF
  -DFEATURE_undogroup=OFF
  -DFEATURE_undostack=OFF
  -DFEATURE_undocommand=OFF
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_pdf=OFF
  -DFEATURE_movie=OFF
  -DFEATURE_systemtrayicon=OFF
  -DFEATURE_imageformat_ppm=OFF
  -DFEATURE_imageformat_xbm=OFF
)

debian_version=$(apt-cache showsrc qt6-base | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [ -z "$debian_version" ]; then
  echo "apt knows no source package qt6-base (is there a deb-src entry?)" >&2
  exit 1
fi
upstream_version=${debian_version%%+*}
upstream_version=${upstream_version%%-*}
patches=("$repo"/packaging/qt/*.patch)
hash=$( (echo "$debian_version" && printf '%s\n' "${options[@]}" && cat "$toolchain" "${patches[@]}") |
  sha256sum | cut -c1-12)
prefix=$cache/qt-$upstream_version-$hash
stamp=$prefix/.tarvik-complete

# One build at a time: a second caller (build-windows.sh while the test
# command builds Qt in the background) waits here and then finds it complete.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

if [ -e "$stamp" ]; then
  echo "Qt $upstream_version for MinGW is already built" >&2
  echo "$prefix"
  exit 0
fi

# The work folder is kept after a failure, so that a second run resumes the
# build where it stopped; it is removed once the install is complete.
work=$cache/work/qt-$upstream_version-$hash
mkdir -p "$work"
if [ ! -d "$work/src" ]; then
  echo "== fetching qt6-base $debian_version source" >&2
  rm -rf "$work/get"
  mkdir -p "$work/get"
  (cd "$work/get" && apt-get source -qq "qt6-base=$debian_version" >&2)
  mv "$work/get/qt6-base-$upstream_version"* "$work/src"
  rm -rf "$work/get"
fi

# Qt's own source is changed only by the patch files in packaging/qt (each
# says why). A patch whose text no longer matches stops the build with its
# name; one already applied (a resumed build) is left as it is.
apply_qt_patches() {
  local p
  for p in "${patches[@]}"; do
    if patch -d "$work/src" -p1 -R --dry-run --fuzz=0 -s -f <"$p" >/dev/null 2>&1; then
      continue
    fi
    patch -d "$work/src" -p1 --forward --fuzz=0 -s <"$p" >&2 || {
      echo "Qt patch $(basename "$p") does not apply to qt6-base $debian_version" >&2
      exit 1
    }
  done
}
apply_qt_patches

echo "== configuring Qt $upstream_version for x86_64-w64-mingw32 into $prefix" >&2
cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" >"$work/configure.log" 2>&1 || {
  tail -n 40 "$work/configure.log" >&2
  echo "Qt configure failed; the whole log is $work/configure.log" >&2
  exit 1
}

echo "== building Qt ($jobs jobs)" >&2
cmake --build "$work/build" -j "$jobs" >&2
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
touch "$stamp"
rm -rf "$work"
echo "$prefix"
