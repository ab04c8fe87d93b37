# The Debian packages: `./do package` builds a release with the prefix /usr and runs cpack,
# which writes build-package/morvenix-cli_<version>_<arch>.deb (the command line, no Qt) and,
# with Qt, build-package/morvenix_<version>_<arch>.deb (the window, which depends on the
# first). Their dependencies are computed from the programs' libraries with dpkg-shlibdeps;
# what the programs need but do not link (Qt's platform plugins; the dialogs' fonts and the
# desktop's opener for the help page, bash-completion, as recommendations) is named here.
set(packaging ${CMAKE_CURRENT_LIST_DIR})

# Where reports and questions go. A build for another distribution names its own.
set(MORVENIX_MAINTAINER "Morvenix team <morvenix@example.org>" CACHE STRING
    "The packages' Maintainer, where reports go")
set(MORVENIX_HOMEPAGE "" CACHE STRING "The packages' Homepage (none when empty)")

# The udev rule that lets the group plugdev open the FTDI adapters.
install(FILES ${packaging}/60-morvenix-ftdi.rules DESTINATION lib/udev/rules.d)

# The limits.d snippet that gives the group lp real-time priority: an example the
# administrator copies into /etc/security/limits.d/, never active by itself.
install(FILES ${packaging}/morvenix-realtime.conf DESTINATION ${MORVENIX_CLI_DOC_DIR}/examples)
# The udev rule that rests the board at boot is shipped for the user to enable, not enabled.
install(FILES ${packaging}/60-morvenix-rest.rules DESTINATION ${MORVENIX_CLI_DOC_DIR})

# Debian wants a copyright file and a changelog beside every package's documents.
configure_file(${packaging}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9 -n -c changelog > changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${MORVENIX_CLI_DOC_DIR})
set(CPACK_COMPONENTS_ALL cli)
if(TARGET morvenix)
    install(FILES ${packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${MORVENIX_DOC_DIR} COMPONENT gui)
    list(APPEND CPACK_COMPONENTS_ALL gui)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME morvenix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvenix team")
set(CPACK_PACKAGE_CONTACT "${MORVENIX_MAINTAINER}")
if(MORVENIX_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MORVENIX_HOMEPAGE}")
endif()
# The long descriptions; cpack puts the summary above each and indents it.
set(about_chips
    "Morvenix reads, writes, verifies and erases the simple PLDs GAL16V8, GAL20V8,
GAL22V10, ATF16V8B, ATF22V10B and ATF22V10C through a programmer board without
logic of its own on a PC parallel port (or an FTDI or GPIO adapter), and loads,
edits and saves their JEDEC fuse maps, with an emulated board on which
everything can be tried without hardware.")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME morvenix-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "GAL and SPLD programmer for a parallel-port board (command line)
${about_chips}
.
This package holds morvenix-cli, the command line for a terminal or a script:
write, verify, read, erase, detect, a batch of chips, and a report of the
board; it needs no graphical environment.")
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME morvenix)
set(CPACK_COMPONENT_GUI_DESCRIPTION
    "GAL and SPLD programmer for a parallel-port board (desktop window)
${about_chips}
.
This package holds morvenix, the Qt 6 window with the fuse-map editor and
the help page.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "morvenix-cli (= ${PROJECT_VERSION}), qt6-qpa-plugins")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
