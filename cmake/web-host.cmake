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

add_custom_target(velk_web_sources DEPENDS ${VELK_CP932_SOURCE} ${VELK_FONT_SOURCE})

# The converter over the tables (console/services/cp932_codec.h), for the tests on the host.
add_library(velk_cp932 STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/console/services/cp932_codec.cpp
  ${VELK_CP932_SOURCE})
target_include_directories(velk_cp932 PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)

# The number forms of many floats, to compare with the browser build's
# (tests/scripts/web_number_forms.sh).
if(VELK_TESTS)
  add_executable(velk_number_forms ${CMAKE_CURRENT_LIST_DIR}/../tests/web/number_forms.cpp)
  target_link_libraries(velk_number_forms PRIVATE velk_machine)
endif()
