# The Debian package, made with CMake's own packaging: `cpack -G DEB` in a
# build directory configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh
# does both). It holds what `cmake --install` puts into the prefix: the three
# programs (quillsep, quillpack, quill), the component libraries in their
# private directory, the man pages, quill's bash completion, and the
# copyright and changelog; the dependencies are read off the binaries by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME quillsep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillsep developers")
set(CPACK_PACKAGE_CONTACT "Quillsep developers <developers@quillsep.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a function library into one source file per function")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "quillsep writes every function of a function library file (a SQLite file\n"
    "of QEL functions with their names, group paths and time stamps) into a\n"
    "source file of its own, dated from the function, optionally in one\n"
    "directory per group and with a stored runtime object beside it, so that\n"
    "the functions can be kept in version control and edited as plain files.\n"
    "quillpack turns such a tree back into a library. quill looks at a\n"
    "library without extracting it (ls, cat, dump for git diff's textconv),\n"
    "compares it with a tree (diff, with a patch that git apply takes) and\n"
    "tells what a round trip through the tree would lose (check).")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The component libraries are resolved inside the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${QUILL_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# The copyright and the changelog, as Debian keeps them for every package.
set(QUILL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillsep)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${QUILL_DOCDIR})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(quill_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${QUILL_DOCDIR})

# Lintian's verdicts that the package overrides, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quillsep)

include(CPack)
