# The Debian package of the Linux build (cpack -G DEB in a release build
# folder; tools/package.sh does it): both programs, a desktop entry, the
# icon, a manual page for each program, the copyright file and the
# changelog, with the shared libraries they need declared by
# dpkg-shlibdeps. lintian finds no error in it (tools/check-release.sh).
include(GNUInstallDirs)
set(_linux ${CMAKE_SOURCE_DIR}/packaging/linux)
# Directories as Debian has them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The changelog's newest entry is this version: a version raised without
# an entry stops the build here rather than shipping a package that
# contradicts itself.
file(STRINGS ${_linux}/changelog _changelog_head LIMIT_COUNT 1)
if(NOT _changelog_head MATCHES "^goodsfix \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()

# Manual pages and the changelog go compressed, without a timestamp.
set(_gzipped)
foreach(_file pxtool.1 goodsfix.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package-files/${_file}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package-files
                     COMMAND gzip -9nc ${_linux}/${_file} > ${CMAKE_BINARY_DIR}/package-files/${_file}.gz
                     DEPENDS ${_linux}/${_file}
                     COMMENT "Compressing ${_file}")
  list(APPEND _gzipped ${CMAKE_BINARY_DIR}/package-files/${_file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${_gzipped})

install(TARGETS pxtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/package-files/pxtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_linux}/copyright ${CMAKE_BINARY_DIR}/package-files/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/goodsfix)
if(TARGET goodsfix)
  install(TARGETS goodsfix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/package-files/goodsfix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_linux}/goodsfix.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_linux}/goodsfix.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
endif()

set(CPACK_PACKAGE_NAME goodsfix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No address of the developers is published yet: a reserved name that can
# never reach anyone, rather than one that looks real.
set(CPACK_PACKAGE_CONTACT "goodsfix developers <goodsfix@goodsfix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repairs a Paradox table Goods.db with a damaged header")
set(CPACK_PACKAGE_DESCRIPTION
    "goodsfix grafts the first 300 bytes of an intact table of the same\n\
structure onto the damaged table, copies every readable record into an\n\
emptied copy of the intact table and checks that the result opens. pxtool\n\
does the same from the command line and reads, dumps and tests Paradox\n\
tables.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The file dialog's Russian texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
