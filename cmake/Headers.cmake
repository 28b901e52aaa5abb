# Include paths that follow the layers. Every library publishes its own
# folder's headers, and no other folder's, through a folder of its own in the
# build tree that holds one link to the source folder. "archive/scan.h" is
# then found only by targets that link pluckor_archive.
function(pluckor_headers target scope folder)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} ${scope} "${root}")
endfunction()
