# `cmake --install`: the executables and the capture library side by side in the program folder (the programs load
# libDVBCore.so from the folder of their own executable, links resolved, so no RPATH is needed and the links in
# bin/ find it), links to them in bin/, the default settings in the share folder (a first per-user start copies
# them), the menu entry with its icon and AppStream metadata, the systemd user units of the daily grab and the man
# pages (the package's own files are in OrbilistaPackage.cmake). Only targets and named files are installed, never
# the build's program folder as a whole: its demo settings, recordings and guides stay in the build.
set(ORBILISTA_APP_ID org.orbilista.Orbilista)
set(ORBILISTA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ORBILISTA_INSTALL_SYSTEMD_USER_DIR lib/systemd/user
    CACHE STRING "Where the systemd user units go, below the install prefix (or absolute)")

set(ORBILISTA_INSTALL_PROGRAMS orbilista-grab tv_grab_zz_orbilista tsgen)
if(TARGET Orbilista)
    list(PREPEND ORBILISTA_INSTALL_PROGRAMS Orbilista)
endif()
install(TARGETS ${ORBILISTA_INSTALL_PROGRAMS} RUNTIME DESTINATION ${ORBILISTA_INSTALL_PROGRAM_DIR})
install(TARGETS DVBCore LIBRARY DESTINATION ${ORBILISTA_INSTALL_PROGRAM_DIR})

# The links in bin/ are relative, so that the installed tree works wherever DESTDIR or the prefix puts it.
# They are made here in the build folder; installing a link copies the link.
set(ORBILISTA_LINKS_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${ORBILISTA_LINKS_DIR})
file(RELATIVE_PATH ORBILISTA_PROGRAM_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${ORBILISTA_INSTALL_PROGRAM_DIR})
set(ORBILISTA_LINKED_PROGRAMS orbilista-grab tv_grab_zz_orbilista)
if(TARGET Orbilista)
    # The window's link has the lower-case name a command line expects.
    file(CREATE_LINK ${ORBILISTA_PROGRAM_FROM_BIN}/Orbilista ${ORBILISTA_LINKS_DIR}/orbilista SYMBOLIC)
    install(FILES ${ORBILISTA_LINKS_DIR}/orbilista DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(program IN LISTS ORBILISTA_LINKED_PROGRAMS)
    file(CREATE_LINK ${ORBILISTA_PROGRAM_FROM_BIN}/${program} ${ORBILISTA_LINKS_DIR}/${program} SYMBOLIC)
    install(FILES ${ORBILISTA_LINKS_DIR}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/demo/Orbilista.ini ${CMAKE_SOURCE_DIR}/demo/DVBCore.ini
    DESTINATION ${ORBILISTA_INSTALL_SHARE_DIR})

if(TARGET Orbilista)
    install(FILES ${ORBILISTA_PACKAGING_DIR}/${ORBILISTA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${ORBILISTA_PACKAGING_DIR}/${ORBILISTA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${ORBILISTA_PACKAGING_DIR}/${ORBILISTA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # The bitmap sizes are rendered from the drawing at build time, so that they never drift from it.
    find_program(ORBILISTA_RSVG_CONVERT rsvg-convert)
    if(ORBILISTA_RSVG_CONVERT)
        set(ORBILISTA_ICONS)
        foreach(size 48 256)
            set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${ORBILISTA_APP_ID}.png)
            add_custom_command(OUTPUT ${icon}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                COMMAND ${ORBILISTA_RSVG_CONVERT} --width ${size} --height ${size} --output ${icon}
                    ${ORBILISTA_PACKAGING_DIR}/${ORBILISTA_APP_ID}.svg
                DEPENDS ${ORBILISTA_PACKAGING_DIR}/${ORBILISTA_APP_ID}.svg
                COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
            list(APPEND ORBILISTA_ICONS ${icon})
            install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(orbilista_icons ALL DEPENDS ${ORBILISTA_ICONS})
    else()
        message(WARNING "rsvg-convert (librsvg2-bin) not found: the 48x48 and 256x256 icons are not installed, "
            "only the scalable one")
    endif()
endif()

# The service names the installed orbilista-grab by its full path, which is known only when installing: a package
# installs below /usr, `cmake --install --prefix DIR` below DIR.
if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
    set(ORBILISTA_UNIT_BINDIR_CODE "${CMAKE_INSTALL_BINDIR}")
else()
    set(ORBILISTA_UNIT_BINDIR_CODE "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
set(ORBILISTA_UNIT_SERVICE ${CMAKE_BINARY_DIR}/units/orbilista-grab@.service)
install(CODE "set(ORBILISTA_UNIT_BINDIR \"${ORBILISTA_UNIT_BINDIR_CODE}\")
configure_file(\"${ORBILISTA_PACKAGING_DIR}/orbilista-grab@.service.in\" \"${ORBILISTA_UNIT_SERVICE}\" @ONLY)")
install(FILES ${ORBILISTA_UNIT_SERVICE} ${ORBILISTA_PACKAGING_DIR}/orbilista-grab@.timer
    DESTINATION ${ORBILISTA_INSTALL_SYSTEMD_USER_DIR})

# The man pages, gzipped by their own target.
if(TARGET orbilista_man_pages)
    set(ORBILISTA_MAN_PAGES orbilista-grab tv_grab_zz_orbilista)
    if(TARGET Orbilista)
        list(PREPEND ORBILISTA_MAN_PAGES orbilista)
    endif()
    list(TRANSFORM ORBILISTA_MAN_PAGES REPLACE "^(.+)$" "${CMAKE_BINARY_DIR}/man/\\1.1.gz")
    install(FILES ${ORBILISTA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
