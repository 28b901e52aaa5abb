# The window: Form1 with its list, preview pane, message boxes and icon.
add_library(pluckor_window
  anchor_layout.cpp
  busy_cursor.cpp
  command_progress.cpp
  listed_textures.cpp
  main_window.cpp
  message_boxes.cpp
  palette_strip.cpp
  preview_controls.cpp
  preview_pane.cpp
  row_filter.cpp
  row_sorting.cpp
  texture_list_model.cpp
  window_icon.cpp
)
pluckor_headers(pluckor_window PUBLIC ui)
set_target_properties(pluckor_window PROPERTIES AUTOMOC ON)
target_link_libraries(pluckor_window PUBLIC pluckor_commands Qt6::Widgets PRIVATE pluckor_warnings)
