# The window display of Windows (velk_win32_window, cmake/windows.cmake): GDI for the picture, the wave output
# for the bell.
velk_layer(velk_win32_window src/host/win32_window/*.cpp)
target_link_libraries(velk_win32_window PUBLIC velk_host_kit gdi32 user32 winmm)
