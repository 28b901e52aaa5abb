# pluckor: the window.
add_executable(pluckor gui_main.cpp)
pluckor_headers(pluckor PRIVATE app)
target_link_libraries(pluckor PRIVATE pluckor_warnings pluckor_version pluckor_window)
