# cmake -DCMAKE_DIR=<repository>/cmake -DGENERATOR=<generator> -DFIXTURE=<this folder> -DWORK=<scratch folder> -P check_test.cmake
#
# Configures the fixture project and runs the include check on it: the check must fail and name exactly
# the includes of a library the including target does not link (hidden through a private link, unlinked
# not at all), and no include of the file's own folder or of a library linked directly or publicly.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G ${GENERATOR} -DVAMO_CMAKE_DIR=${CMAKE_DIR}
                RESULT_VARIABLE configured OUTPUT_VARIABLE configure_output ERROR_VARIABLE configure_output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${configure_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DMAP=${WORK}/include_dependencies.cmake
                        -P ${CMAKE_DIR}/check_include_dependencies.cmake
                RESULT_VARIABLE checked OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${WORK})

set(failures "")
if(checked EQUAL 0)
  list(APPEND failures "the check passed")
endif()
foreach(expected IN ITEMS
        "app/app.cpp: \"hidden/hidden.h\" is a header of hidden/, which app does not link"
        "app/app.cpp: \"unlinked/unlinked.h\" is a header of unlinked/, which app does not link"
        "app/app_only.h: \"unlinked/unlinked.h\" is a header of unlinked/, which app does not link"
        "3 include(s)")
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    list(APPEND failures "missing: ${expected}")
  endif()
endforeach()
foreach(refused IN ITEMS "base/base.h\" is" "middle/middle.h\" is" "app_only.h\" is" "middle/middle.cpp:")
  string(FIND "${output}" "${refused}" found)
  if(NOT found EQUAL -1)
    list(APPEND failures "refused although allowed: ${refused}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${text}\nThe check said:\n${output}")
endif()
