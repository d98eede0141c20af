# The Debian package of the Linux build (cpack -G DEB in a release build
# folder; tools/package.sh does it): both programs, a desktop entry and the
# icon, with the shared libraries they need declared by dpkg-shlibdeps.
include(GNUInstallDirs)
install(TARGETS pxtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET goodsfix)
  install(TARGETS goodsfix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/goodsfix.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/goodsfix.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
endif()

set(CPACK_PACKAGE_NAME goodsfix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "goodsfix developers <goodsfix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs a Paradox table Goods.db with a damaged header")
set(CPACK_PACKAGE_DESCRIPTION
    "goodsfix grafts the first 300 bytes of an intact table of the same structure onto the\n\
damaged table, copies every readable record into an emptied copy of the intact table and\n\
checks that the result opens. pxtool does the same from the command line and reads,\n\
dumps and tests Paradox tables.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The file dialog's Russian texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
