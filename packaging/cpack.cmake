# The Debian package: `./do package` builds a release with the prefix /usr and runs cpack,
# which writes build-package/morvenix_<version>_<arch>.deb. Its dependencies are computed
# from the programs' libraries with dpkg-shlibdeps; what the programs need but do not link
# (Qt's platform plugins; the dialogs' fonts and the desktop's opener for the help page, as
# recommendations) is named here.
set(packaging ${CMAKE_CURRENT_LIST_DIR})

# The udev rule that lets the group plugdev open the FTDI adapters.
install(FILES ${packaging}/60-morvenix-ftdi.rules DESTINATION lib/udev/rules.d)

# Debian wants a copyright file and a changelog beside every package's documents.
install(FILES ${packaging}/copyright DESTINATION ${MORVENIX_DOC_DIR})
# The limits.d snippet that gives the group lp real-time priority: an example the
# administrator copies into /etc/security/limits.d/, never active by itself.
install(FILES ${packaging}/morvenix-realtime.conf DESTINATION ${MORVENIX_DOC_DIR}/examples)
# The udev rule that rests the board at boot is shipped for the user to enable, not enabled.
install(FILES ${packaging}/60-morvenix-rest.rules DESTINATION ${MORVENIX_DOC_DIR})
configure_file(${packaging}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9 -n -c changelog > changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${MORVENIX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvenix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvenix team")
set(CPACK_PACKAGE_CONTACT "Morvenix team <morvenix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GAL and SPLD programmer for a minimal parallel-port board")
# The long description; cpack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morvenix reads, writes, verifies and erases the simple PLDs GAL16V8, GAL20V8,
GAL22V10, ATF16V8B, ATF22V10B and ATF22V10C through a programmer board without
logic of its own on a PC parallel port, and loads, edits and saves their JEDEC
fuse maps. It comes as a desktop window (morvenix) and as the same window
driven from a terminal (morvenix-cli), and with an emulated board, so that
everything can be tried without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET morvenix)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
