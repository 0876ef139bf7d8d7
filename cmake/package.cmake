# What an installed velk brings besides the program and its man page (the Debian package of
# `make release`, tools/release.sh): the sample quest and character, a launcher that plays
# the sample in the player's own folder, the desktop entry and its icon, drawn at build time
# from the screen font (tools/icongen). CPack's DEB generator packs them, with the
# dependencies dpkg-shlibdeps finds and the libraries velk opens on first use.
add_executable(velk_make_icon tools/icongen/make_icon.cpp)
target_link_libraries(velk_make_icon PRIVATE velk_machine)
set(VELK_ICON ${CMAKE_BINARY_DIR}/velk.png)
# velk.ico beside it, for the Windows installer (tools/pack-windows.sh).
add_custom_command(OUTPUT ${VELK_ICON} ${CMAKE_BINARY_DIR}/velk.ico
  COMMAND velk_make_icon ${VELK_ICON} ${CMAKE_BINARY_DIR}/velk.ico
  DEPENDS velk_make_icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(velk_icon ALL DEPENDS ${VELK_ICON})

install(FILES examples/HERO.KMB examples/SAMPLE.VLK examples/sample.keys
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velk/examples)
install(PROGRAMS packaging/play-sample.sh DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velk
  RENAME play-sample)
install(FILES packaging/velk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELK_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Japanese man page, where the sources have one: man finds it for LANG=ja_JP.*.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/velk.ja.1)
  install(FILES docs/velk.ja.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 RENAME velk.1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velk)
set(CPACK_PACKAGE_VENDOR velk)
set(CPACK_PACKAGE_CONTACT "velk developers <velk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "plays the quests of a Japanese role-playing game of the PC-9801 era")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "velk runs the quest files (.VLK) of a small Japanese role-playing game of the\n\
PC-9801 / MS-DOS era with a character file (.KMB): the 80 x 25 Shift_JIS text\n\
screen over its graphics, in a window, in a terminal or headless. The sample\n\
quest and character come with it.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # velk_VERSION_ARCH.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened on first use (a picture, the window), so that dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16")
if(TARGET velk_window)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-man-pages.cmake)
include(CPack)

# The package's test makes the package from this build tree, whose build (the `all` that
# CPack asks for first) must not run beside another build here: the page's, velk.exe's.
if(VELK_TESTS)
  set_tests_properties(script.release_deb PROPERTIES RESOURCE_LOCK build_tree)
  foreach(build web.page windows.exe)
    if(TEST ${build})
      set_tests_properties(${build} PROPERTIES RESOURCE_LOCK build_tree)
    endif()
  endforeach()
endif()
