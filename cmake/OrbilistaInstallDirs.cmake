# Where an installed Orbilista lives, under the install prefix: the executables and the capture library side by
# side in one program folder (the program loads the library from its own folder), the default settings in a share
# folder. ORBILISTA_SHARE_FROM_PROGRAM is the share folder as seen from the program folder, so that an installed
# program finds its defaults wherever the prefix is.
include(GNUInstallDirs)
set(ORBILISTA_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/orbilista)
set(ORBILISTA_INSTALL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/orbilista)
file(RELATIVE_PATH ORBILISTA_SHARE_FROM_PROGRAM /${ORBILISTA_INSTALL_PROGRAM_DIR} /${ORBILISTA_INSTALL_SHARE_DIR})
