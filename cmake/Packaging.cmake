# Installing Tarvik as a desktop program (cmake --install) and the Debian
# package built from that installation (cpack -G DEB).
include(GNUInstallDirs)

set(TARVIK_APP_ID io.github.tarvik.Tarvik)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/${TARVIK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${TARVIK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/tarvik.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/tarvik-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tarvik.png)
endforeach()

# Debian wants the licence as doc/<package>/copyright and a compressed
# changelog; gzip -n keeps the package reproducible.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarvik)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nc ${packaging}/changelog > ${changelog_gz}
  DEPENDS ${packaging}/changelog VERBATIM)
add_custom_target(tarvik_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION ${doc_dir})

# The manual page, in English and in Japanese, compressed as Debian wants.
set(man_pages)
foreach(page man/tarvik.1 man/ja/tarvik.1)
  string(REPLACE "/" "_" name ${page})
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9nc ${packaging}/${page} > ${gz}
    DEPENDS ${packaging}/${page} VERBATIM)
  list(APPEND man_pages ${gz})
endforeach()
add_custom_target(tarvik_manpages ALL DEPENDS ${man_pages})
list(GET man_pages 0 man_en)
list(GET man_pages 1 man_ja)
install(FILES ${man_en} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME tarvik.1.gz)
install(FILES ${man_ja} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 RENAME tarvik.1.gz)
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME tarvik)

set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "The Tarvik developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial line tester: watch every received byte")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvik is plugged into a serial port to watch every received byte (as\n\
hexadecimal, named control characters or text), send text with escapes,\n\
stored texts and control characters, drive DTR/RTS/XON/XOFF/break, purge\n\
the driver's buffers and see the line status. Its window is in Japanese.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik developers <tarvik@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tarvik/tarvik")
# Libraries from the binary; the fonts it draws with are no library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-dejavu-core")
include(CPack)
