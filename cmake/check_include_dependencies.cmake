# cmake -DMAP=<build>/include_dependencies.cmake [-DLAYERS=<layer table>] -P check_include_dependencies.cmake
#
# Fails when a file of the project includes a project header that its target may not include, or one that
# runs against the layers of the source tree.
#
# Links: the header must lie in the file's own folder or in a folder of a library the target links (the
# map, written by VamoIncludeCheck.cmake, names them). The files checked are the sources of every target
# and every header in a folder that holds them. A source is checked against each target that compiles it;
# a header against the targets that compile its .cpp (not at all when none does in this configuration),
# or else against any target of its folder. An include that names no file of the source tree (a system or
# generated header) is not checked.
#
# Layers: the layer table (the map names it; LAYERS replaces it) puts every folder into a room and every
# room into a layer. A file may include headers of its own room, of the rooms of the layers its layer
# stands on (directly or through others), and of the rooms of its own layer that its room uses. A file
# generated into the build tree belongs to the room of its target's source folder.

cmake_minimum_required(VERSION 3.25)

if(NOT MAP)
  message(FATAL_ERROR "usage: cmake -DMAP=<include map> [-DLAYERS=<layer table>] -P check_include_dependencies.cmake")
endif()
include(${MAP})
if(LAYERS)
  set(VAMO_LAYER_TABLE ${LAYERS})
endif()

# owners_<key of file>: the targets a file is checked against; every_<key>: whether it must satisfy each.
function(key_of path out)
  string(MD5 key "${path}")
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# --- The layer table -------------------------------------------------------------------------------------
#
#   layer <name>: <room> ... [on <layer> ...]   a layer, its rooms, and the layers it stands on; these must
#                                               be listed after it (the table runs from the top down)
#   <room> uses <room> ...                      rooms of its own layer that a room may include
#
# A room is a folder with the folders below it that are no room of their own.

function(layer_table_error line_number text)
  message(FATAL_ERROR "the layer table ${VAMO_LAYER_TABLE}, line ${line_number}: ${text}")
endfunction()

if(NOT VAMO_LAYER_TABLE OR NOT EXISTS "${VAMO_LAYER_TABLE}")
  message(FATAL_ERROR "no layer table: '${VAMO_LAYER_TABLE}' does not exist")
endif()
file(STRINGS ${VAMO_LAYER_TABLE} table_lines)
set(layers "")
set(line_number 0)
foreach(line IN LISTS table_lines)
  math(EXPR line_number "${line_number} + 1")
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^layer[ \t]+([A-Za-z0-9_-]+)[ \t]*:(.*)$")
    set(layer ${CMAKE_MATCH_1})
    separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_2}")
    if(layer IN_LIST layers)
      layer_table_error(${line_number} "the layer ${layer} is listed twice")
    endif()
    list(APPEND layers ${layer})
    set(layer_line_${layer} ${line_number})
    set(layer_rooms_${layer} "")
    set(layer_on_${layer} "")
    set(reading rooms)
    foreach(word IN LISTS words)
      if(word STREQUAL "on")
        set(reading on)
      elseif(reading STREQUAL "rooms")
        key_of(${word} room_key)
        if(DEFINED room_layer_${room_key})
          layer_table_error(${line_number} "the room ${word} is in two layers")
        endif()
        set(room_layer_${room_key} ${layer})
        list(APPEND layer_rooms_${layer} ${word})
      else()
        list(APPEND layer_on_${layer} ${word})
      endif()
    endforeach()
    if(NOT layer_rooms_${layer})
      layer_table_error(${line_number} "the layer ${layer} has no room")
    endif()
  elseif(line MATCHES "^([^ \t]+)[ \t]+uses[ \t]+(.+)$")
    set(room ${CMAKE_MATCH_1})
    separate_arguments(used UNIX_COMMAND "${CMAKE_MATCH_2}")
    list(JOIN used "|" used_text)
    list(APPEND room_uses_lines "${line_number}|${room}|${used_text}")
  else()
    layer_table_error(${line_number} "neither 'layer <name>: <rooms> [on <layers>]' nor '<room> uses <rooms>'")
  endif()
endforeach()

# What each layer stands on, directly or through others: the layers below it that it may include. The
# bottom layer comes first, so that each layer's lower layers are known when it is reached.
set(remaining ${layers})
list(REVERSE remaining)
set(seen "")
foreach(layer IN LISTS remaining)
  set(below_${layer} "")
  foreach(lower IN LISTS layer_on_${layer})
    if(NOT lower IN_LIST layers)
      layer_table_error(${layer_line_${layer}} "the layer ${layer} stands on ${lower}, which is no layer")
    endif()
    if(NOT lower IN_LIST seen)
      layer_table_error(${layer_line_${layer}}
                        "the layer ${layer} stands on ${lower}, which is not listed below it")
    endif()
    list(APPEND below_${layer} ${lower} ${below_${lower}})
  endforeach()
  list(REMOVE_DUPLICATES below_${layer})
  list(APPEND seen ${layer})
endforeach()

foreach(entry IN LISTS room_uses_lines)
  string(REPLACE "|" ";" parts "${entry}")
  list(POP_FRONT parts line_number room)
  set(used ${parts})
  key_of(${room} room_key)
  if(NOT DEFINED room_layer_${room_key})
    layer_table_error(${line_number} "${room} is no room of a layer")
  endif()
  foreach(other IN LISTS used)
    key_of(${other} other_key)
    if(NOT room_layer_${other_key} STREQUAL room_layer_${room_key})
      set(layer ${room_layer_${room_key}})
      layer_table_error(${line_number} "${room} uses ${other}, which is no room of its layer ${layer}")
    endif()
    list(APPEND room_uses_${room_key} ${other})
  endforeach()
endforeach()

# The room of a folder relative to the source root: the longest of its leading folders that is a room;
# "" when none is.
function(room_of folder out)
  key_of("${folder}" folder_key)
  if(DEFINED room_of_folder_${folder_key})
    set(${out} ${room_of_folder_${folder_key}} PARENT_SCOPE)
    return()
  endif()
  set(candidate "${folder}")
  set(found "")
  while(NOT candidate STREQUAL "" AND NOT candidate STREQUAL ".")
    key_of("${candidate}" candidate_key)
    if(DEFINED room_layer_${candidate_key})
      set(found ${candidate})
      break()
    endif()
    get_filename_component(candidate "${candidate}" DIRECTORY)
  endwhile()
  set(room_of_folder_${folder_key} "${found}" PARENT_SCOPE)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Why room `from` may not include room `to`; "" when it may.
function(layer_refusal from to out)
  set(reason "")
  if(NOT from STREQUAL to)
    key_of(${from} from_key)
    key_of(${to} to_key)
    set(from_layer ${room_layer_${from_key}})
    set(to_layer ${room_layer_${to_key}})
    if(from_layer STREQUAL to_layer)
      if(NOT to IN_LIST room_uses_${from_key})
        string(CONCAT reason "runs sideways: ${from} and ${to} are rooms of the layer ${from_layer}, "
                             "and ${from} does not use ${to}")
      endif()
    elseif(from_layer IN_LIST below_${to_layer})
      set(reason "runs up: ${from} (layer ${from_layer}) lies below ${to} (layer ${to_layer})")
    elseif(NOT to_layer IN_LIST below_${from_layer})
      set(reason "runs sideways: ${from} (layer ${from_layer}) does not stand on ${to} (layer ${to_layer})")
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# --- The files and their owners ---------------------------------------------------------------------------

set(files "")
set(folders "")
foreach(target IN LISTS VAMO_CHECK_TARGETS)
  foreach(file IN LISTS VAMO_CHECK_${target}_FILES)
    key_of(${file} key)
    list(APPEND owners_${key} ${target})
    set(every_${key} TRUE)
    list(APPEND files ${file})
  endforeach()
  foreach(folder IN LISTS VAMO_CHECK_${target}_FOLDERS)
    key_of(${folder} key)
    list(APPEND folder_owners_${key} ${target})
    list(APPEND folders ${folder})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)

# Headers nobody lists: owned by the targets that compile their .cpp, else by their folder.
foreach(folder IN LISTS folders)
  file(GLOB headers ${VAMO_SOURCE_ROOT}/${folder}/*.h)
  foreach(header IN LISTS headers)
    key_of(${header} key)
    if(DEFINED owners_${key})
      continue()
    endif()
    string(REGEX REPLACE "\\.h$" ".cpp" companion ${header})
    key_of(${companion} companion_key)
    if(DEFINED owners_${companion_key})
      set(owners_${key} ${owners_${companion_key}})
      set(every_${key} TRUE)
    elseif(EXISTS ${companion})
      continue() # its .cpp is not built in this configuration (VAMO_CORE_ONLY), nor is it
    else()
      key_of(${folder} folder_key)
      set(owners_${key} ${folder_owners_${folder_key}})
      set(every_${key} FALSE)
    endif()
    list(APPEND files ${header})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES files)

# --- The includes -----------------------------------------------------------------------------------------

set(violations "")
set(layer_violations "")
set(roomless_folders "")
set(checked 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.(h|hpp|c|cc|cpp)$" OR NOT EXISTS ${file})
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  key_of(${file} key)
  get_filename_component(file_folder ${file} DIRECTORY)
  file(RELATIVE_PATH shown ${VAMO_SOURCE_ROOT} ${file})

  # The file's room: its folder's, or for a file made in the build tree its first owner's source folder.
  cmake_path(IS_PREFIX VAMO_SOURCE_ROOT ${file} NORMALIZE in_source)
  cmake_path(IS_PREFIX VAMO_BINARY_ROOT ${file} NORMALIZE generated)
  if(in_source AND NOT generated)
    file(RELATIVE_PATH room_folder ${VAMO_SOURCE_ROOT} ${file_folder})
  else()
    list(GET owners_${key} 0 first_owner)
    set(room_folder ${VAMO_CHECK_${first_owner}_HOME})
  endif()
  room_of("${room_folder}" file_room)
  if("${file_room}" STREQUAL "" AND NOT room_folder IN_LIST roomless_folders)
    list(APPEND roomless_folders ${room_folder})
  endif()

  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"" AND EXISTS ${file_folder}/${included})
      # Found beside the including file: a header of its own folder.
      if(included MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND violations "${shown}: \"${included}\" leaves the file's folder; include it from the root")
      endif()
      continue()
    endif()
    if(NOT included MATCHES "/" OR NOT EXISTS ${VAMO_SOURCE_ROOT}/${included})
      continue() # not a header of the project
    endif()
    get_filename_component(header_folder ${included} DIRECTORY)
    set(refused "")
    set(accepted FALSE)
    foreach(owner IN LISTS owners_${key})
      if(header_folder IN_LIST VAMO_CHECK_${owner}_ALLOWED)
        set(accepted TRUE)
      else()
        list(APPEND refused ${owner})
      endif()
    endforeach()
    if(refused AND (every_${key} OR NOT accepted))
      list(JOIN refused ", " refused_text)
      list(APPEND violations
           "${shown}: \"${included}\" is a header of ${header_folder}/, which ${refused_text} does not link")
    endif()

    if("${file_room}" STREQUAL "")
      continue() # reported once for its folder
    endif()
    room_of("${header_folder}" header_room)
    if("${header_room}" STREQUAL "")
      list(APPEND layer_violations "${shown}: \"${included}\" is a header of ${header_folder}/, which is in no room")
      continue()
    endif()
    layer_refusal(${file_room} ${header_room} reason)
    if(reason)
      list(APPEND layer_violations "${shown}: \"${included}\" ${reason}")
    endif()
  endforeach()
endforeach()
foreach(folder IN LISTS roomless_folders)
  list(APPEND layer_violations "${folder}/ is in no room: its files belong to no layer")
endforeach()

set(failures "")
if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  string(APPEND failures "${count} include(s) of a library the target does not link:\n  ${text}\n"
                         "Link the library that owns the header (target_link_libraries), or include another one.\n")
endif()
if(layer_violations)
  list(LENGTH layer_violations count)
  list(JOIN layer_violations "\n  " text)
  string(APPEND failures
         "${count} include(s) against the layers of ${VAMO_LAYER_TABLE}:\n  ${text}\n"
         "Includes run downwards only: to the file's own room, to the rooms of the layers its layer stands on, "
         "and to the rooms of its own layer that its room uses. Move what is needed down to a layer both can "
         "use, or include another header; a new folder gets a room in the table.\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "include dependencies: ${checked} files checked, every include names a header of the file's "
               "folder or of a library its target links, and runs down the layers of ${VAMO_LAYER_TABLE}")
