# cmake -DSOURCE_DIR=... -P check_layer_includes.cmake
# Fails when a source file of a layer includes a header of a layer above or
# beside it (the layers are listed in layers.cmake).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

voltamire_layer_folders(folders)
set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*" "\\1" included "${line}")
      voltamire_may_use("${folder}" "${included}" allowed)
      if(NOT allowed)
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "An include points to a layer above or beside its own:${faults}")
endif()
