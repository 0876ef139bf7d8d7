# velk.exe, built from this build: the target velk_windows configures and builds this project
# again with MinGW-w64 (cmake/mingw-w64.cmake, cmake/windows.cmake) in windows/, after the
# generated sources it takes from here (velk_web_sources), and leaves velk.exe at
# windows/velk.exe (with the tests, the platform-neutral GoogleTest suite beside it as
# windows/velk_tests.exe). It is not part of the default build: `make windows` builds it, and so
# does the tests' fixture before the tests under wine.
find_program(VELK_MINGW_CXX x86_64-w64-mingw32-g++-posix
  DOC "MinGW-w64's 64-bit C++ compiler, posix threads, for velk.exe")
if(VELK_MINGW_CXX)
  set(windows_default ON)
else()
  set(windows_default OFF)
endif()
option(VELK_WINDOWS "Build velk.exe with MinGW-w64 (the target velk_windows)" ${windows_default})

set(VELK_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(VELK_WINDOWS_EXE ${VELK_WINDOWS_BUILD}/velk.exe)

if(VELK_WINDOWS)
  include(ExternalProject)
  if(CMAKE_GENERATOR MATCHES "Make")
    set(build_command $(MAKE))
  else()
    set(build_command ${CMAKE_COMMAND} --build <BINARY_DIR>)
  endif()
  ExternalProject_Add(velk_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${VELK_WINDOWS_BUILD}
    STAMP_DIR ${CMAKE_BINARY_DIR}/CMakeFiles/velk_windows/stamp
    TMP_DIR ${CMAKE_BINARY_DIR}/CMakeFiles/velk_windows/tmp
    DOWNLOAD_COMMAND ""
    UPDATE_COMMAND ""
    CONFIGURE_COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fresh-cache.sh <SOURCE_DIR> <BINARY_DIR>
      COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=Release -DVELK_WERROR=${VELK_WERROR} -DVELK_TESTS=OFF
        -DVELK_WINE_TESTS=${VELK_TESTS} -DVELK_HOST_BUILD=${CMAKE_BINARY_DIR}
    BUILD_COMMAND ${build_command}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VELK_WINDOWS_EXE} ${VELK_WINDOWS_BUILD}/velk_tests.exe
    INSTALL_COMMAND ""
    DEPENDS velk_web_sources
    EXCLUDE_FROM_ALL ON)
endif()

if(NOT VELK_TESTS)
  return()
endif()

# The tests under wine, each given the Linux velk, the sources and velk.exe: the fixture
# brings velk.exe up to date first.
file(GLOB windows_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/windows_*.sh)
if(VELK_WINDOWS)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(VELK_WINDOWS_JOBS ${cores} CACHE STRING "Jobs of velk.exe's build when a test brings it up to date")
  add_test(NAME windows.exe
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
      ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target velk_windows --parallel ${VELK_WINDOWS_JOBS})
  set_tests_properties(windows.exe PROPERTIES FIXTURES_SETUP velk_windows TIMEOUT 3600)
endif()
foreach(script ${windows_tests})
  get_filename_component(name ${script} NAME_WE)
  if(VELK_WINDOWS)
    add_test(NAME script.${name}
      COMMAND bash ${script} $<TARGET_FILE:velk> ${CMAKE_SOURCE_DIR} ${VELK_WINDOWS_EXE})
    set_tests_properties(script.${name} PROPERTIES FIXTURES_REQUIRED velk_windows)
  else()
    add_test(NAME script.${name} COMMAND bash -c
      "echo 'SKIP: velk.exe is not built here (VELK_WINDOWS is OFF: no MinGW-w64)'; exit 77")
  endif()
  set_tests_properties(script.${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()
