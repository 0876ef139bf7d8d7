# The screen font (built into velk_core, so that every display and the --snapshots pictures
# share it) and the SDL2 window display (velk_window).

# The font: Debian's xfonts-shinonome, 8 x 16 JIS X 0201 and 16 x 16 JIS X 0208, converted
# at build time into a C++ source under generated/.
find_file(VELK_FONT_HALF_WIDTH shnm8x16r.pcf.gz
  PATHS /usr/share/fonts/X11/misc /usr/local/share/fonts/X11/misc NO_DEFAULT_PATH
  DOC "8 x 16 JIS X 0201 PCF font of the screen")
find_file(VELK_FONT_FULL_WIDTH shnmk16.pcf.gz
  PATHS /usr/share/fonts/X11/misc /usr/local/share/fonts/X11/misc NO_DEFAULT_PATH
  DOC "16 x 16 JIS X 0208 PCF font of the screen")

set(VELK_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(velk_make_font ${VELK_ROOT_DIR}/tools/fontgen/make_font.cpp)
set(VELK_FONT_INPUTS "")
if(Freetype_FOUND AND VELK_FONT_HALF_WIDTH AND VELK_FONT_FULL_WIDTH)
  target_link_libraries(velk_make_font PRIVATE Freetype::Freetype)
  target_compile_definitions(velk_make_font PRIVATE VELK_FONTGEN_FREETYPE=1)
  set(VELK_FONT_INPUTS ${VELK_FONT_HALF_WIDTH} ${VELK_FONT_FULL_WIDTH})
else()
  message(WARNING "FreeType or the xfonts-shinonome fonts are missing (run tools/install-deps.sh): "
    "every character will be shown as a box")
endif()

set(VELK_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/font_data.cpp)
add_custom_command(OUTPUT ${VELK_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND velk_make_font ${VELK_FONT_SOURCE} ${VELK_FONT_INPUTS}
  DEPENDS velk_make_font ${VELK_FONT_INPUTS}
  COMMENT "Converting the screen font"
  VERBATIM)
target_sources(velk_core PRIVATE ${VELK_FONT_SOURCE})

# The window display.
if(SDL2_FOUND AND TARGET SDL2::SDL2)
  file(GLOB VELK_WINDOW_SOURCES CONFIGURE_DEPENDS ${VELK_ROOT_DIR}/src/host/window/*.cpp)
  add_library(velk_window STATIC ${VELK_WINDOW_SOURCES})
  # SDL's headers only: the library is loaded when a window is first asked for
  # (src/host/window/sdl_on_demand.cpp), so that a run without a window starts quickly.
  target_include_directories(velk_window PUBLIC
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(velk_window PUBLIC
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_COMPILE_DEFINITIONS>)
  target_link_libraries(velk_window PUBLIC velk_core ${CMAKE_DL_LIBS})
else()
  message(STATUS "SDL2 not found: building without the window display")
endif()
