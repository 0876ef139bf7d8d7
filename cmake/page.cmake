# The page, built from this build: the target velk_page configures and builds this project
# again with emscripten in web/ (cmake/web.cmake), after the generated sources it takes from
# here (velk_web_sources), and leaves the site in web/site. It is not part of the default
# build: `make web` builds it, and so does the tests' fixture before the page's tests. Each
# build of velk_page goes through the emscripten build, which does nothing when it is up to
# date.
find_program(VELK_EMCMAKE emcmake DOC "emscripten's emcmake, for the page")
if(VELK_EMCMAKE)
  set(web_default ON)
else()
  set(web_default OFF)
endif()
option(VELK_WEB "Build the page with emscripten (the target velk_page)" ${web_default})

set(VELK_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
set(VELK_WEB_SITE ${VELK_WEB_BUILD}/site)

if(VELK_WEB)
  if(NOT VELK_EMCMAKE)
    message(FATAL_ERROR "VELK_WEB needs emscripten (emcmake): tools/install-deps.sh test "
      "installs it, or configure with -DVELK_WEB=OFF")
  endif()
  include(ExternalProject)
  # Debian's node does not search Debian's own module folder, where emscripten's linker
  # finds acorn.
  set(node_path NODE_PATH=/usr/share/nodejs)
  # Under make, the emscripten build shares the jobs of the make that builds velk_page.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(build_command ${CMAKE_COMMAND} -E env ${node_path} $(MAKE))
  else()
    set(build_command ${CMAKE_COMMAND} -E env ${node_path} ${CMAKE_COMMAND} --build <BINARY_DIR>)
  endif()
  # A build folder copied with the project keeps the emscripten build's cache of the old
  # place: tools/fresh-cache.sh clears it before the configure, as the Makefile does for
  # its own folders. The steps' stamps lie under CMakeFiles, which goes with such a cache.
  ExternalProject_Add(velk_page
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${VELK_WEB_BUILD}
    STAMP_DIR ${CMAKE_BINARY_DIR}/CMakeFiles/velk_page/stamp
    TMP_DIR ${CMAKE_BINARY_DIR}/CMakeFiles/velk_page/tmp
    DOWNLOAD_COMMAND ""
    UPDATE_COMMAND ""
    CONFIGURE_COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fresh-cache.sh <SOURCE_DIR> <BINARY_DIR>
      COMMAND ${CMAKE_COMMAND} -E env ${node_path} ${VELK_EMCMAKE} ${CMAKE_COMMAND}
        -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release -DVELK_WERROR=${VELK_WERROR}
        -DVELK_HOST_BUILD=${CMAKE_BINARY_DIR} -DVELK_SITE_DIR=${VELK_WEB_SITE}
    BUILD_COMMAND ${build_command}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VELK_WEB_SITE}/index.html ${VELK_WEB_SITE}/velk.js
      ${VELK_WEB_SITE}/velk.wasm ${VELK_WEB_BUILD}/velk_number_forms.js
    INSTALL_COMMAND ""
    DEPENDS velk_web_sources
    EXCLUDE_FROM_ALL ON)
endif()

if(NOT VELK_TESTS)
  return()
endif()

# The page's tests, each given the folders and files it plays: the fixture velk_page brings
# the page up to date first (its build does nothing when it is), so that no test plays a
# page older than the sources.
set(web_tests
  "web_chromium|$<TARGET_FILE:velk>|${CMAKE_SOURCE_DIR}|${VELK_WEB_SITE}"
  "web_page_texts|$<TARGET_FILE:velk>|${CMAKE_SOURCE_DIR}|${VELK_WEB_SITE}"
  "web_offline_access|$<TARGET_FILE:velk>|${CMAKE_SOURCE_DIR}|${VELK_WEB_SITE}"
  "web_touch|$<TARGET_FILE:velk>|${CMAKE_SOURCE_DIR}|${VELK_WEB_SITE}"
  "web_number_forms|$<TARGET_FILE:velk_number_forms>|${VELK_WEB_BUILD}/velk_number_forms.js")
if(VELK_WEB)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(VELK_WEB_JOBS ${cores} CACHE STRING "Jobs of the page's build when a test brings it up to date")
  # Jobs of its own: a make that runs the tests (make test) lends it none.
  add_test(NAME web.page
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
      ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target velk_page --parallel ${VELK_WEB_JOBS})
  set_tests_properties(web.page PROPERTIES FIXTURES_SETUP velk_page TIMEOUT 3600)
endif()
foreach(test ${web_tests})
  string(REPLACE "|" ";" arguments "${test}")
  list(POP_FRONT arguments name)
  if(VELK_WEB)
    add_test(NAME script.${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/${name}.sh ${arguments})
    set_tests_properties(script.${name} PROPERTIES FIXTURES_REQUIRED velk_page)
  else()
    add_test(NAME script.${name} COMMAND bash -c
      "echo 'SKIP: the page is not built here (VELK_WEB is OFF: no emscripten)'; exit 77")
  endif()
  set_tests_properties(script.${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "${VELK_TEST_LANGUAGE}")
endforeach()
