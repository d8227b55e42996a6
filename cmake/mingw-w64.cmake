# Cross-compiles Tarvik for 64-bit Windows with MinGW-w64 on Debian. The
# "-posix" compilers use winpthreads, so std::thread and std::mutex work; the
# executables are linked statically, so they run without the MinGW runtime
# DLLs (under Wine as on Windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Given the static Qt of scripts/build-qt-mingw.sh (TARVIK_QT_PREFIX), the
# same build tree builds Tarvik.exe too: the libraries below the window that
# the Win32 checks built first are not compiled again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIK_QT_PREFIX)
if(TARVIK_QT_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TARVIK_QT_PREFIX}")
  list(PREPEND CMAKE_PREFIX_PATH "${TARVIK_QT_PREFIX}/lib/cmake")
endif()
