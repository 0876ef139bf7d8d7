# The screen font: Debian's xfonts-shinonome, 8 x 16 JIS X 0201 and 16 x 16 JIS X 0208,
# converted at build time into a C++ source under generated/ and built into velk_machine,
# so that every display and the --snapshots pictures share it.
find_file(VELK_FONT_HALF_WIDTH shnm8x16r.pcf.gz
  PATHS /usr/share/fonts/X11/misc /usr/local/share/fonts/X11/misc NO_DEFAULT_PATH
  DOC "8 x 16 JIS X 0201 PCF font of the screen")
find_file(VELK_FONT_FULL_WIDTH shnmk16.pcf.gz
  PATHS /usr/share/fonts/X11/misc /usr/local/share/fonts/X11/misc NO_DEFAULT_PATH
  DOC "16 x 16 JIS X 0208 PCF font of the screen")
if(NOT Freetype_FOUND OR NOT VELK_FONT_HALF_WIDTH OR NOT VELK_FONT_FULL_WIDTH)
  message(FATAL_ERROR "The screen font cannot be made: it needs FreeType (libfreetype-dev) and "
    "the Shinonome fonts shnm8x16r.pcf.gz and shnmk16.pcf.gz (xfonts-shinonome) in "
    "/usr/share/fonts/X11/misc. Run tools/install-deps.sh, or set VELK_FONT_HALF_WIDTH and "
    "VELK_FONT_FULL_WIDTH to the two font files.")
endif()

add_executable(velk_make_font ${CMAKE_CURRENT_LIST_DIR}/../tools/fontgen/make_font.cpp)
target_link_libraries(velk_make_font PRIVATE Freetype::Freetype)
target_compile_definitions(velk_make_font PRIVATE VELK_FONTGEN_FREETYPE=1)

set(VELK_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/font_data.cpp)
add_custom_command(OUTPUT ${VELK_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND velk_make_font ${VELK_FONT_SOURCE} ${VELK_FONT_HALF_WIDTH} ${VELK_FONT_FULL_WIDTH}
  DEPENDS velk_make_font ${VELK_FONT_HALF_WIDTH} ${VELK_FONT_FULL_WIDTH}
  COMMENT "Converting the screen font"
  VERBATIM)
target_sources(velk_machine PRIVATE ${VELK_FONT_SOURCE})
