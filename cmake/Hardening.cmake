# The hardening Debian's tools look for in a program built for release:
# checked buffer functions (they need optimisation), a strong stack
# protector, and relocations made read-only once bound at start. Not in a
# sanitizer build, which checks memory its own way; the Windows build keeps
# MinGW's defaults.
if(NOT WIN32 AND TARVIK_SANITIZE STREQUAL "")
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>
    -fstack-protector-strong)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
