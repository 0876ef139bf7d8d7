# The SDL2 window display (velk_window), on the machine and the displays' kit.
if(SDL2_FOUND AND TARGET SDL2::SDL2)
  velk_layer(velk_window src/host/window/*.cpp)
  # SDL's headers only: the library is loaded when a window is first asked for
  # (src/host/window/sdl_on_demand.cpp), so that a run without a window starts quickly.
  target_include_directories(velk_window PUBLIC
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(velk_window PUBLIC
    $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_COMPILE_DEFINITIONS>)
  target_link_libraries(velk_window PUBLIC velk_host_kit ${CMAKE_DL_LIBS})
else()
  message(STATUS "SDL2 not found: building without the window display")
endif()
