# The window: Form1 with its list, preview pane, message boxes and icon.
add_library(pluckor_window
  busy_cursor.cpp
  main_window.cpp
  message_boxes.cpp
  preview_pane.cpp
  texture_list_model.cpp
  window_icon.cpp
)
pluckor_headers(pluckor_window PUBLIC ui)
set_target_properties(pluckor_window PROPERTIES AUTOMOC ON)
target_link_libraries(pluckor_window PUBLIC pluckor_archive pluckor_texture pluckor_report Qt6::Widgets)
