# The page, in the build by emscripten that the native build drives (cmake/page.cmake): the
# layers' libraries of CMakeLists.txt, the browser display and the page's entry, linked into
# VELK_SITE_DIR as index.html, velk.js (emscripten's loader with the page's script in front)
# and velk.wasm, nothing else. The screen font and the CP932 tables come from the native
# build (VELK_HOST_BUILD, its target velk_web_sources): emscripten's C library has no
# CP932 and there is no FreeType here.
set(VELK_HOST_BUILD "" CACHE PATH "The native build of velk that drives this one")
set(VELK_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page goes")
set(generated ${VELK_HOST_BUILD}/generated)
foreach(source font_data.cpp cp932_table.cpp)
  if(NOT EXISTS ${generated}/${source})
    message(FATAL_ERROR "${generated}/${source} is missing: the page is built by the target "
      "velk_page of a native build (make web), which makes it first")
  endif()
endforeach()
target_sources(velk_machine PRIVATE ${generated}/font_data.cpp)

# The browser display, with what the browser's C library lacks (iconv to and from CP932
# over the generated tables, the calls it declares without having them, snapshots).
velk_layer(velk_browser src/host/browser/*.cpp)
target_sources(velk_services PRIVATE ${generated}/cp932_table.cpp)  # the converter's tables
target_link_libraries(velk_browser PUBLIC velk_host_kit)

# The page's entry runs the character maker too.
add_executable(velk_web src/entry/web_main.cpp src/entry/maker_entry.cpp)
target_link_libraries(velk_web PRIVATE velk_app velk_tools velk_browser)
set(page ${CMAKE_CURRENT_LIST_DIR}/../web)
set(examples ${CMAKE_CURRENT_LIST_DIR}/../examples)
target_link_options(velk_web PRIVATE
  -fexceptions
  --no-entry
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sFORCE_FILESYSTEM
  -sENVIRONMENT=web
  -lidbfs.js
  -sEXPORTED_FUNCTIONS=_velk_run
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,IDBFS
  "SHELL:--pre-js ${page}/velk-page.js"
  "SHELL:--embed-file ${examples}/HERO.KMB@/bundled/HERO.KMB"
  "SHELL:--embed-file ${examples}/SAMPLE.VLK@/bundled/SAMPLE.VLK")
set_target_properties(velk_web PROPERTIES OUTPUT_NAME velk SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${VELK_SITE_DIR}
  LINK_DEPENDS "${page}/velk-page.js;${examples}/HERO.KMB;${examples}/SAMPLE.VLK")
add_custom_command(OUTPUT ${VELK_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${page}/index.html ${VELK_SITE_DIR}/index.html
  DEPENDS ${page}/index.html
  VERBATIM)
add_custom_target(velk_web_index ALL DEPENDS ${VELK_SITE_DIR}/index.html)

# The number forms of many floats under node, to compare with the native build's
# (tests/scripts/web_number_forms.sh); not part of the page.
add_executable(velk_number_forms tests/web/number_forms.cpp)
target_link_libraries(velk_number_forms PRIVATE velk_machine velk_browser)
target_link_options(velk_number_forms PRIVATE -fexceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH
  -sEXIT_RUNTIME -lidbfs.js)
