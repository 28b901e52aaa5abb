# What `cmake --install` puts where, and the Debian package that CPack makes
# of it (scripts/package.sh). The programs carry their header templates built
# in and need nothing from the source tree; the generator pluckor-forge is a
# test tool and stays out.
include(GNUInstallDirs)

install(TARGETS pluckor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/BMPHeader.dat data/BMP16Header.dat packaging/pack.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pluckor)
install(FILES ${PROJECT_BINARY_DIR}/packaging/pluckor-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(PLUCKOR_BUILD_GUI)
  install(TARGETS pluckor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES packaging/pluckor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES packaging/pluckor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME pluckor)
set(CPACK_PACKAGE_VENDOR "The Pluckor developers")
set(CPACK_PACKAGE_CONTACT "The Pluckor developers <pluckor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavrik Texture Pluckor: lists, previews, exports and imports paletted textures")
set(CPACK_PACKAGE_DESCRIPTION [[
A desktop tool for modding the textures of one game, kept in the archives
CH.PAC and CH2.PAC. It lists every texture, previews it, exports it to a file,
writes an edited file back into the archive in place, sets the palette alpha
of chosen textures, saves the list as a text report and shares the changed
textures as texture packs that apply to another copy. It comes as a window,
pluckor, and a batch front end, pluckor-cli, which run the same commands.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# dpkg-shlibdeps names Debian's runtime packages of every library the
# programs link, with their version floors: Qt 6, libpng, libzip,
# libimagequant, ISA-L and the C++ runtime.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
