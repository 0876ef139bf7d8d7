# What the browser build and velk.exe need from the host: the CP932 tables, generated from
# the host's iconv (neither the browser's C library nor MinGW's has CP932), and the screen font of cmake/font.cmake.
# The page's build (cmake/web.cmake, `make web`) builds the target velk_web_sources here
# with the host's compiler and compiles the two generated sources into the module; the
# tests check the tables against iconv.
add_executable(velk_make_cp932 ${CMAKE_CURRENT_LIST_DIR}/../tools/cp932gen/make_cp932_table.cpp)

set(VELK_CP932_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/cp932_table.cpp)
add_custom_command(OUTPUT ${VELK_CP932_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND velk_make_cp932 ${VELK_CP932_SOURCE}
  DEPENDS velk_make_cp932
  COMMENT "Generating the CP932 tables from the host's iconv"
  VERBATIM)

# The page's web font: the glyphs of the page's own texts (web/page-texts.js), cut from
# Debian's IPA Gothic by Debian's fontTools, so that the page's Japanese labels show on a
# machine without a Japanese font.
find_file(VELK_PAGE_FONT_FACE ipag.ttf PATHS /usr/share/fonts/opentype/ipafont-gothic
  /usr/share/fonts/truetype/ipafont-gothic DOC "The font the page's web font is cut from")
find_program(VELK_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH
  DOC "Debian's python3, whose fontTools cut the page's web font")
set(VELK_PAGE_FONT ${CMAKE_CURRENT_BINARY_DIR}/generated/page-gothic.woff2)
set(page_texts ${CMAKE_CURRENT_LIST_DIR}/../web/page-texts.js)
set(page_font_tool ${CMAKE_CURRENT_LIST_DIR}/../tools/page_font.py)
if(VELK_PAGE_FONT_FACE AND VELK_DEBIAN_PYTHON)
  add_custom_command(OUTPUT ${VELK_PAGE_FONT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND ${VELK_DEBIAN_PYTHON} ${page_font_tool} ${VELK_PAGE_FONT_FACE} ${page_texts}
      ${VELK_PAGE_FONT}
    DEPENDS ${page_font_tool} ${page_texts}
    COMMENT "Cutting the page's web font from the glyphs of its texts"
    VERBATIM)
else()
  add_custom_command(OUTPUT ${VELK_PAGE_FONT}
    COMMAND ${CMAKE_COMMAND} -E echo "the page's web font needs fonts-ipafont-gothic, "
      "python3-fonttools and python3-brotli (tools/install-deps.sh test installs them)"
    COMMAND false
    VERBATIM)
endif()

add_custom_target(velk_web_sources DEPENDS ${VELK_CP932_SOURCE} ${VELK_FONT_SOURCE}
  ${VELK_PAGE_FONT})


# The number forms of many floats, to compare with the browser build's
# (tests/scripts/web_number_forms.sh).
if(VELK_TESTS)
  add_executable(velk_number_forms ${CMAKE_CURRENT_LIST_DIR}/../tests/web/number_forms.cpp)
  target_link_libraries(velk_number_forms PRIVATE velk_machine)
endif()
