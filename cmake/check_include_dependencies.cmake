# cmake -DMAP=<build>/include_dependencies.cmake -P check_include_dependencies.cmake
#
# Fails when a file of the project includes a project header that its target may not include: one that
# lies neither in the file's own folder nor in a folder of a library the target links (the map, written
# by VamoIncludeCheck.cmake, names them). The files checked are the sources of every target and every
# header in a folder that holds them. A source is checked against each target that compiles it; a header
# against the targets that compile its .cpp (not at all when none does in this configuration), or else
# against any target of its folder. An include that names no file of the source tree (a system or
# generated header) is not checked.

cmake_minimum_required(VERSION 3.25)

if(NOT MAP)
  message(FATAL_ERROR "usage: cmake -DMAP=<include map> -P check_include_dependencies.cmake")
endif()
include(${MAP})

# owners_<key of file>: the targets a file is checked against; every_<key>: whether it must satisfy each.
function(key_of path out)
  string(MD5 key "${path}")
  set(${out} ${key} PARENT_SCOPE)
endfunction()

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

set(violations "")
set(checked 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.(h|hpp|c|cc|cpp)$" OR NOT EXISTS ${file})
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  key_of(${file} key)
  get_filename_component(file_folder ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"" AND EXISTS ${file_folder}/${included})
      # Found beside the including file: a header of its own folder.
      if(included MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND violations "${file}: \"${included}\" leaves the file's folder; include it from the root")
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
      file(RELATIVE_PATH shown ${VAMO_SOURCE_ROOT} ${file})
      list(JOIN refused ", " refused_text)
      list(APPEND violations
           "${shown}: \"${included}\" is a header of ${header_folder}/, which ${refused_text} does not link")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) of a library the target does not link:\n  ${text}\n"
                      "Link the library that owns the header (target_link_libraries), or include another one.")
endif()
message(STATUS "include dependencies: ${checked} files checked, every include names a header of the file's "
               "folder or of a library its target links")
