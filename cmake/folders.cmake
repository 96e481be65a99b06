# A folder (relative to the current source folder, or a full path) joins the build once it has
# its CMakeLists.txt.
function(belvarund_add_folders)
  foreach(folder ${ARGN})
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(IS_DIRECTORY ${folder} AND EXISTS ${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# Every subfolder of the current source folder that has its CMakeLists.txt, in name order.
function(belvarund_add_subfolders)
  file(GLOB subfolders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT subfolders)
  belvarund_add_folders(${subfolders})
endfunction()
