# velk.exe: the game, the tools and the headless display, cross-compiled with MinGW-w64
# (cmake/mingw-w64.cmake). The screen font and the CP932 tables come from the native build
# (VELK_HOST_BUILD, its target velk_web_sources), as for the page: MinGW in Debian has no
# FreeType and Windows' code page 932 is not glibc's CP932 to the byte.
enable_language(RC)  # the manifest
set(VELK_HOST_BUILD "" CACHE PATH "The native build of velk that made the generated sources")
set(generated ${VELK_HOST_BUILD}/generated)
foreach(source font_data.cpp cp932_table.cpp)
  if(NOT EXISTS ${generated}/${source})
    message(FATAL_ERROR "${generated}/${source} is missing: velk.exe is built by `make "
      "windows`, which makes it in the native build first")
  endif()
endforeach()
target_sources(velk_machine PRIVATE ${generated}/font_data.cpp)
target_sources(velk_services PRIVATE ${generated}/cp932_table.cpp)
target_link_libraries(velk_services PUBLIC Threads::Threads)

velk_layer(velk_headless src/host/headless/*.cpp)
target_link_libraries(velk_headless PUBLIC velk_host_kit)
# The console's display (the terminal's screen code on the Windows console) and the GDI
# window.
velk_layer(velk_terminal src/host/terminal/*.cpp)
target_link_libraries(velk_terminal PUBLIC velk_host_kit)
include(cmake/win32_window.cmake)
# The command line's table of displays has the window.
target_compile_definitions(velk_app PRIVATE VELK_HAVE_WINDOW=1)

# The program: only system DLLs (the C++ runtime and winpthreads linked in), files opened
# in binary mode, and a manifest that makes UTF-8 the process's code page, so that the
# arguments and the file names arrive as UTF-8 (Windows 10 1903 and later).
add_executable(velk src/entry/main.cpp src/entry/maker_entry.cpp
  src/entry/${VELK_HOST_KIND}_displays.cpp src/entry/velk.rc)
set_source_files_properties(src/entry/velk.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/entry/velk.manifest)
target_link_libraries(velk PRIVATE velk_core velk_tools velk_headless velk_terminal
  velk_win32_window)
target_link_options(velk PRIVATE -static $<$<CONFIG:Release>:-s>)
set_target_properties(velk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(TARGET velk_catalogs)
  add_dependencies(velk velk_catalogs)
endif()

# The part of the GoogleTest suite that holds for every host, as velk_tests.exe for wine
# (tests/scripts/windows_unit_tests.sh): the game, the machine, the records' clock and
# the conversions, without the tests that run processes, signals, descriptors or the
# POSIX files' rules. GoogleTest is built from Debian's sources (googletest).
option(VELK_WINE_TESTS "Build the platform-neutral GoogleTest suite as velk_tests.exe" OFF)
if(VELK_WINE_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(neutral_tests
    tests/app/interpreter_test.cpp tests/app/sample_quest_test.cpp
    tests/battle/battle_rules_test.cpp tests/battle/battle_run_test.cpp tests/battle/calm_flash_test.cpp
    tests/console/machine/console_watch_test.cpp
    tests/console/machine/entry_cursor_test.cpp tests/console/machine/fast_paths_test.cpp
    tests/console/machine/fatal_error_test.cpp tests/console/machine/graphics_test.cpp
    tests/console/machine/kana_input_test.cpp tests/console/machine/keyboard_test.cpp
    tests/console/machine/number_form_test.cpp
    tests/console/machine/text_screen_test.cpp
    tests/console/records/clock_test.cpp
    tests/console/services/encoding_test.cpp tests/console/services/utf8_pieces_test.cpp
    tests/data/cell_picture_test.cpp tests/data/character_layout_test.cpp
    tests/data/scenario_commands_test.cpp tests/data/scenario_reading_test.cpp
    tests/host/kit/replay_watch_test.cpp tests/host/kit/window_kit_test.cpp
    tests/host/terminal/console_display_test.cpp
    tests/host/win32_window/win32_window_keys_test.cpp
    tests/tools/check_diagnostics_test.cpp tests/tools/line_end_count_test.cpp
    tests/tools/show_character_test.cpp)
  add_executable(velk_tests ${neutral_tests} tests/support/game_harness.cpp
    tests/support/win32/mkdtemp.cpp)
  target_include_directories(velk_tests PRIVATE tests)
  target_compile_options(velk_tests PRIVATE
    "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/win32/mkdtemp.h")
  target_link_libraries(velk_tests PRIVATE velk_core velk_tools velk_headless velk_terminal
    velk_win32_window gtest gtest_main)
  target_link_options(velk_tests PRIVATE -static)
  target_compile_definitions(velk_tests PRIVATE VELK_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(velk_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
