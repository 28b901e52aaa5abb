# The Windows build. Cross-compiled (scripts/windows.sh), the programs the
# build itself runs, the icon drawer and the tests, run under Wine through
# wine-run in the build folder: a Wine prefix of the build folder's own, no
# debug chatter, and the DLLs found in the dependency prefixes and beside the
# compiler.
enable_language(RC)

if(CMAKE_CROSSCOMPILING)
  find_program(PLUCKOR_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
  find_program(PLUCKOR_WINESERVER wineserver PATHS /usr/lib/wine REQUIRED)
  set(dll_folders)
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    if(IS_DIRECTORY "${root}/bin")
      list(APPEND dll_folders "${root}/bin")
    endif()
  endforeach()
  foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE runtime_file OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(runtime_folder "${runtime_file}" REALPATH)
    get_filename_component(runtime_folder "${runtime_folder}" DIRECTORY)
    list(APPEND dll_folders "${runtime_folder}")
  endforeach()
  # Wine shows the machine's / as drive Z:.
  set(PLUCKOR_WINE_PATH)
  foreach(folder IN LISTS dll_folders)
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND PLUCKOR_WINE_PATH "${folder}")
  endforeach()
  # The folders scripts/windows.sh copies the zip's DLLs from.
  list(JOIN dll_folders "\n" dll_folders_lines)
  file(WRITE "${PROJECT_BINARY_DIR}/dll-folders.txt" "${dll_folders_lines}\n")
  set(PLUCKOR_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine")
  configure_file(cmake/wine-run.in "${PROJECT_BINARY_DIR}/wine-run" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/wine-run")
endif()
