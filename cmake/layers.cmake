# The demo's layers, top to bottom. A layer may include and link only the layers below it;
# render and sound stand side by side and never reach each other. Read by the build (include
# roots and link dependencies) and by cmake/check_layers.cmake (the include check).
set(UNCHAINED_LAYERS main_line scenes render sound display ground pc)

set(UNCHAINED_LAYER_BELOW_main_line scenes render sound display ground pc)
set(UNCHAINED_LAYER_BELOW_scenes render sound display ground pc)
set(UNCHAINED_LAYER_BELOW_render display ground pc)
set(UNCHAINED_LAYER_BELOW_sound display ground pc)
set(UNCHAINED_LAYER_BELOW_display ground pc)
set(UNCHAINED_LAYER_BELOW_ground pc)
set(UNCHAINED_LAYER_BELOW_pc)

# core/ holds two layers: the main line on top and the ground at the bottom. These file stems
# of core/ are the main line; every other file of core/ is the ground.
set(UNCHAINED_MAIN_LINE_STEMS main_line dialogue demo scene_order state_reset)

# The folder of each layer.
set(UNCHAINED_LAYER_FOLDER_main_line core)
set(UNCHAINED_LAYER_FOLDER_scenes scenes)
set(UNCHAINED_LAYER_FOLDER_render render)
set(UNCHAINED_LAYER_FOLDER_sound sound)
set(UNCHAINED_LAYER_FOLDER_display display)
set(UNCHAINED_LAYER_FOLDER_ground core)
set(UNCHAINED_LAYER_FOLDER_pc pc)

# The layer a file of the demo belongs to ("" when it is none of the demo's).
function(unchained_layer_of file out)
  file(RELATIVE_PATH rel ${UNCHAINED_ROOT} ${file})
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  get_filename_component(stem ${file} NAME_WE)
  set(layer "")
  if(folder STREQUAL "core")
    if(stem IN_LIST UNCHAINED_MAIN_LINE_STEMS)
      set(layer main_line)
    else()
      set(layer ground)
    endif()
  elseif(folder MATCHES "^(scenes|render|sound|display|pc)$")
    set(layer ${folder})
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Every source and header of a layer.
function(unchained_layer_files layer out)
  set(folder ${UNCHAINED_LAYER_FOLDER_${layer}})
  file(GLOB all ${UNCHAINED_GLOB_FLAGS} ${UNCHAINED_ROOT}/${folder}/*.cpp
       ${UNCHAINED_ROOT}/${folder}/*.h)
  set(files)
  foreach(f ${all})
    unchained_layer_of(${f} l)
    if(l STREQUAL layer)
      list(APPEND files ${f})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
