# `cpack -G DEB` in a build folder (what `make package` runs): orbilista_<version>_<arch>.deb from the install rules,
# installed below /usr. Its dependencies come from the libraries the binaries link (dpkg-shlibdeps); the binaries
# are stripped. The capture library is private to the program folder: no shlibs file and no ldconfig trigger.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbilista)
set(CPACK_PACKAGE_VENDOR "Orbilista developers")
set(CPACK_PACKAGE_CONTACT "Orbilista developers <developers@orbilista.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "satellite programme guide grabber, viewer and exporter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orbilista tunes a DVB-S card, or replays a recorded transport stream, reads\n"
    "the electronic programme guide a satellite pay-TV platform broadcasts in the\n"
    "MediaHighway or Digital+ format, and keeps it as XML guide files.\n"
    "\n"
    "Its Qt window shows the guide as a channel tree and a programme list, with\n"
    "favourites, bookmarks and reminders, and exports it as XML, VDR and MV data,\n"
    "VDR 2.6 event data, HTML and CSV. The headless orbilista-grab scans without\n"
    "a window (a systemd user timer runs it daily), and tv_grab_zz_orbilista\n"
    "serves the guide as XMLTV to media centres.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# The copyright statement and the changelog, where a Debian package keeps them. The package's version is the
# project's with a packaging revision; the changelog's newest entry must name it, or the package would contradict
# itself.
set(ORBILISTA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orbilista)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORBILISTA_PACKAGING_DIR}/changelog)
file(STRINGS ${ORBILISTA_PACKAGING_DIR}/changelog ORBILISTA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT ORBILISTA_CHANGELOG_TOP MATCHES "^orbilista \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
    message(FATAL_ERROR "packaging/changelog begins with \"${ORBILISTA_CHANGELOG_TOP}\": its newest entry must be "
        "version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}, the package's")
endif()
set(ORBILISTA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
orbilista_gzip(${ORBILISTA_PACKAGING_DIR}/changelog ${ORBILISTA_CHANGELOG_GZ} "Compressing the changelog")
add_custom_target(orbilista_changelog ALL DEPENDS ${ORBILISTA_CHANGELOG_GZ})
install(FILES ${ORBILISTA_PACKAGING_DIR}/copyright ${ORBILISTA_CHANGELOG_GZ} DESTINATION ${ORBILISTA_DOC_DIR})
# What lintian says of a package meant for the Debian archive and not true of this one, each with its reason.
install(FILES ${ORBILISTA_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME orbilista)

include(CPack)
