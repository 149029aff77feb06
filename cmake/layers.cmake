# The program's layers, bottom first. A folder may include headers from and
# link libraries of its own folder and the layers below it, never above it
# nor beside it (features do not depend on one another).
set(VOLTAMIRE_LAYERS base win player "calculator|intro|riddle" app)
# What sits on top of the program and is never part of it: no layer may
# include from or link these.
set(VOLTAMIRE_ON_TOP harness tools generators benches tests)

# Sets `out` to the layer index of top-level folder `folder`, or -1 when the
# folder is no layer (resources, harness, tools, generators, benches, tests).
function(voltamire_layer_of folder out)
  set(index 0)
  foreach(layer IN LISTS VOLTAMIRE_LAYERS)
    string(REPLACE "|" ";" members "${layer}")
    if(folder IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Sets `out` to every folder that is a layer.
function(voltamire_layer_folders out)
  string(REPLACE "|" ";" folders "${VOLTAMIRE_LAYERS}")
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Whether `from` may depend on `to` (both top-level folder names).
function(voltamire_may_use from to out)
  voltamire_layer_of("${from}" fromLayer)
  voltamire_layer_of("${to}" toLayer)
  if(NOT fromLayer EQUAL -1 AND to IN_LIST VOLTAMIRE_ON_TOP)
    set(${out} FALSE PARENT_SCOPE)
  elseif(fromLayer EQUAL -1 OR toLayer EQUAL -1 OR from STREQUAL to OR toLayer LESS fromLayer)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Stops the configuration if a library of a layer links one of a layer above
# or beside it. Called once every folder has been added.
function(voltamire_check_layer_links)
  get_property(added DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  voltamire_layer_folders(folders)
  set(faults "")
  foreach(folder IN LISTS folders)
    if(NOT ${CMAKE_SOURCE_DIR}/${folder} IN_LIST added)
      continue()  # app/ exists in the Windows build only
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(linked ${target} LINK_LIBRARIES)
      foreach(item IN LISTS linked)
        if(TARGET ${item})
          get_target_property(itemDir ${item} SOURCE_DIR)
          file(RELATIVE_PATH itemPath ${CMAKE_SOURCE_DIR} ${itemDir})
          string(REGEX REPLACE "/.*" "" itemFolder "${itemPath}")
          voltamire_may_use("${folder}" "${itemFolder}" allowed)
          if(NOT allowed)
            string(APPEND faults "\n  ${target} (${folder}/) links ${item} (${itemFolder}/)")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "A library links a layer above or beside its own:${faults}")
  endif()
endfunction()
