# pluckor: the window.
add_executable(pluckor gui_main.cpp platform/${PLUCKOR_PLATFORM}_settings_place.cpp)
pluckor_headers(pluckor PRIVATE app)
target_link_libraries(pluckor PRIVATE pluckor_warnings pluckor_version pluckor_window)

if(WIN32)
  # A window program: Windows opens no console for it, and its file carries
  # the icon that packaging/ draws.
  set_target_properties(pluckor PROPERTIES WIN32_EXECUTABLE ON)
  set(PLUCKOR_ICO "${PROJECT_BINARY_DIR}/packaging/pluckor.ico")
  configure_file(pluckor.rc.in pluckor.rc @ONLY)
  target_sources(pluckor PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/pluckor.rc")
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/pluckor.rc" PROPERTIES OBJECT_DEPENDS "${PLUCKOR_ICO}")
  add_dependencies(pluckor pluckor-packaging-files)
endif()
