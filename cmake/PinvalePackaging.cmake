# Install layout and the Debian package.
#   <prefix>/bin/sticker
#   <prefix>/share/pinvale/            help pages, notify.wav (the program's data folder)
#   <prefix>/share/applications/       desktop entry
#   <prefix>/share/metainfo/           AppStream description
#   <prefix>/share/icons/hicolor/      application icon at the usual sizes
include(GNUInstallDirs)

set(PV_APP_ID "org.pinvale.Pinvale")
# Date of the release PROJECT_VERSION names, shown by software centres.
set(PV_RELEASE_DATE "2026-12-15")

install(TARGETS sticker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY help/ DESTINATION ${PV_INSTALL_DATADIR}/help)
install(FILES assets/sound/notify.wav DESTINATION ${PV_INSTALL_DATADIR})

install(FILES assets/desktop/${PV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(assets/desktop/${PV_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/generated/${PV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/${PV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# assets/icons is drawn by the picture generator (pv_assets).
install(DIRECTORY assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# cpack -G DEB in a build folder makes pinvale_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME "pinvale")
set(CPACK_PACKAGE_VENDOR "${PV_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${PV_COMPANY_NAME} <${PV_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sticky notes on the desktop")
# Short lines: the package managers show the long description as written.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pinvale keeps sticky notes on the Linux desktop. Each note is a small
window with its own colour that is edited in place. Notes can be rolled
up, slid against the screen edge, kept on top, made translucent and
hidden to the tray; they can carry an alarm and file attachments and be
sent to another computer running Pinvale.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PV_HOME_PAGE}")
# The libraries the program links decide the dependencies (dpkg-shlibdeps):
# Qt's X11 platform plugin and its sound back ends come in the same packages
# as the Qt libraries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
