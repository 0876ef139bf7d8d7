# The message catalogs: po/ja.po (and any other po/LANG.po) compiled into
# locale/LANG/LC_MESSAGES/velk.mo beside the program, where a build tree's velk finds them
# (src/console/services/messages.cpp), and installed under the system's locale folder.
# `cmake --build BUILD --target velk_pot` (tools/catalogs.sh update) brings every catalog
# up to date with the messages of the sources; the test script.message_catalogs
# (tools/catalogs.sh check) fails when a message has no translation or a fuzzy one.
find_program(VELK_MSGFMT msgfmt DOC "GNU gettext's msgfmt, for the message catalogs")

target_compile_definitions(velk_services PRIVATE
  VELK_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")

file(GLOB VELK_CATALOGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/po/*.po)
if(VELK_MSGFMT)
  set(VELK_COMPILED_CATALOGS)
  foreach(catalog ${VELK_CATALOGS})
    get_filename_component(language ${catalog} NAME_WE)
    set(compiled ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/velk.mo)
    add_custom_command(OUTPUT ${compiled}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES
      COMMAND ${VELK_MSGFMT} --check -o ${compiled} ${catalog}
      DEPENDS ${catalog}
      COMMENT "Compiling the ${language} message catalog")
    list(APPEND VELK_COMPILED_CATALOGS ${compiled})
    install(FILES ${compiled} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  add_custom_target(velk_catalogs ALL DEPENDS ${VELK_COMPILED_CATALOGS})
else()
  message(WARNING "msgfmt not found (Debian's gettext): velk speaks English only")
endif()

add_custom_target(velk_pot
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/catalogs.sh update ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Bringing po/*.po up to date with the messages of the sources")
