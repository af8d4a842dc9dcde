# What `cmake --install` puts under the prefix, and the .deb CPack makes of it.

# The manual page goes in compressed, as Debian keeps them.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/scholarkeep.1.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/scholarkeep.1 > ${CMAKE_BINARY_DIR}/scholarkeep.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/scholarkeep.1
  VERBATIM)
add_custom_target(manual ALL DEPENDS ${CMAKE_BINARY_DIR}/scholarkeep.1.gz)

install(TARGETS scholarkeep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS scholarkeep-pdf LIBRARY DESTINATION ${SCHOLARKEEP_MODULE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/scholarkeep.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/scholarkeep.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME scholarkeep)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scholarkeep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen study aid and multiple-choice question-bank editor")
# One text: the lines of a list given to set() would be joined with ";". CPack puts the summary
# before it and indents it as a Debian extended description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Keeps one bank of multiple-choice questions per subject, edits them in a full-screen\n"
    "editor, drills them, gives practice tests and keeps a log of the scores, on any\n"
    "terminal of 80x25 or larger. Banks move in and out as GIFT, Aiken or CSV.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Scholarkeep PLUS developers <scholarkeep@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the binary and the PDF module link (ncurses, sqlite, cairo, pango) come from
# dpkg-shlibdeps; the terminal descriptions come with ncurses-base, the PDF printer's font
# with fonts-dejavu-core.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
include(CPack)
