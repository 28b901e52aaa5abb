# The window: its parts, the list, the preview pane, the message boxes and the icon.
add_library(pluckor_window
  apply_packs_dialog.cpp
  archive_bar.cpp
  archive_presence.cpp
  archive_watcher.cpp
  busy_cursor.cpp
  column_widths.cpp
  command_progress.cpp
  command_runner.cpp
  drag_folders.cpp
  editor_launch.cpp
  guide_window.cpp
  history_panel.cpp
  gallery_view.cpp
  journal_entries.cpp
  listed_textures.cpp
  main_window.cpp
  main_window_desktop.cpp
  main_window_edit_loop.cpp
  main_window_mods.cpp
  main_window_settings.cpp
  menu_keys.cpp
  message_boxes.cpp
  messages_panel.cpp
  palette_strip.cpp
  preview_controls.cpp
  preview_pane.cpp
  row_copies.cpp
  row_filter.cpp
  rows_area.cpp
  shown_rows_model.cpp
  status_line.cpp
  texture_image.cpp
  texture_list_model.cpp
  thumbnail_cache.cpp
  thumbnail_image.cpp
  watched_files.cpp
  window_icon.cpp
  guide.qrc
)
pluckor_headers(pluckor_window PUBLIC ui)
set_target_properties(pluckor_window PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(pluckor_window PUBLIC pluckor_commands Qt6::Widgets PRIVATE pluckor_warnings pluckor_version)
