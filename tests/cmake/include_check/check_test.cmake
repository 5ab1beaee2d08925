# cmake -DCMAKE_DIR=<repository>/cmake -DGENERATOR=<generator> -DFIXTURE=<this folder> -DWORK=<scratch folder>
#       -DEXPECT=links|layers -P check_test.cmake
#
# Configures the fixture project and runs the include check on it; the check must fail.
# EXPECT=links: it names exactly the includes of a library the including target does not link (hidden
# through a private link, unlinked not at all), and no include of the file's own folder or of a library
# linked directly or publicly.
# EXPECT=layers: it names exactly the includes against the fixture's layers (layers.txt): one that runs up
# into a layer the target links, one into a layer beside, one into an unused room of the same layer, one
# of a folder in no room, and that folder; and a layer table that cannot hold is refused with its line.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR} -DVAMO_CMAKE_DIR=${CMAKE_DIR}
                RESULT_VARIABLE configured OUTPUT_VARIABLE configure_output ERROR_VARIABLE configure_output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${configure_output}")
endif()

# Runs the check, with another layer table when `layers` is not empty.
function(run_check layers result_out output_out)
  set(layer_option "")
  if(layers)
    set(layer_option -DLAYERS=${layers})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${WORK}/include_dependencies.cmake ${layer_option}
                          -P ${CMAKE_DIR}/check_include_dependencies.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # The check wraps long messages; compare them as one line.
  string(REGEX REPLACE "\n +" " " output "${output}")
  set(${result_out} ${result} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
function(expect_found output)
  foreach(expected IN LISTS ARGN)
    string(FIND "${output}" "${expected}" found)
    if(found EQUAL -1)
      list(APPEND failures "missing: ${expected}")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()
function(expect_absent output)
  foreach(refused IN LISTS ARGN)
    string(FIND "${output}" "${refused}" found)
    if(NOT found EQUAL -1)
      list(APPEND failures "refused although allowed: ${refused}")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

run_check("" checked output)
if(checked EQUAL 0)
  list(APPEND failures "the check passed")
endif()

if(EXPECT STREQUAL "links")
  expect_found("${output}"
               "app/app.cpp: \"hidden/hidden.h\" is a header of hidden/, which app does not link"
               "app/app.cpp: \"unlinked/unlinked.h\" is a header of unlinked/, which app does not link"
               "app/app_only.h: \"unlinked/unlinked.h\" is a header of unlinked/, which app does not link"
               "3 include(s) of a library the target does not link")
  expect_absent("${output}" "base/base.h\" is a header" "middle/middle.h\" is a header" "app_only.h\" is"
                "middle/middle.cpp:" "side/side.h\" is a header" "which low does not link")
elseif(EXPECT STREQUAL "layers")
  expect_found("${output}"
               "low/low.cpp: \"middle/middle.h\" runs up: low (layer base) lies below middle (layer middle)"
               "app/app.cpp: \"side/side.h\" runs sideways: app (layer top) does not stand on side (layer side)"
               "hidden/hidden.cpp: \"base/base.h\" runs sideways: hidden and base are rooms of the layer base, and hidden does not use base"
               "app/app.cpp: \"roomless/roomless.h\" is a header of roomless/, which is in no room"
               "roomless/ is in no room"
               "5 include(s) against the layers of ${FIXTURE}/layers.txt")
  # Down a layer, down two, inside a room, and into a room of the same layer that the table lets it use.
  expect_absent("${output}" "app/app.cpp: \"middle/middle.h\" runs" "app/app.cpp: \"base/base.h\" runs"
                "app/app.cpp: \"hidden/hidden.h\" runs" "app/app.cpp: \"unlinked/unlinked.h\" runs"
                "middle/middle.cpp: \"hidden/hidden.h\" runs" "middle/middle.h: \"base/base.h\" runs"
                "side/side.cpp:" "unlinked/unlinked.cpp:" "app_only.h\" runs")

  # Layer tables that cannot hold, each refused with its line.
  set(cases
      "layer top: app on base|layer base: base|layer top: middle=line 3: the layer top is listed twice"
      "layer top: app on middle|layer middle: middle|layer base: base middle=line 3: the room middle is in two layers"
      "layer top: app|layer base: base on top=line 2: the layer base stands on top, which is not listed below it"
      "layer top: app on nothing|layer base: base=line 1: the layer top stands on nothing, which is no layer"
      "layer top: app on base|layer base: base|app uses base=line 3: app uses base, which is no room of its layer top"
      "layer top: app|layer empty:=line 2: the layer empty has no room"
      "layer top: app||# blank lines and comments count as lines|app knows base=line 4: neither 'layer <name>: <rooms> [on <layers>]' nor '<room> uses <rooms>'")
  set(number 0)
  foreach(case IN LISTS cases)
    math(EXPR number "${number} + 1")
    string(REGEX MATCH "^([^=]*)=(.*)$" parsed "${case}")
    string(REPLACE "|" "\n" table "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    set(table_file ${WORK}/bad_layers_${number}.txt)
    file(WRITE ${table_file} "${table}\n")
    run_check(${table_file} result table_output)
    if(result EQUAL 0)
      list(APPEND failures "the table '${CMAKE_MATCH_1}' was taken")
    endif()
    expect_found("${table_output}" "the layer table ${table_file}, ${expected}")
  endforeach()
else()
  message(FATAL_ERROR "EXPECT must be links or layers")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${text}\nThe check said:\n${output}")
endif()
