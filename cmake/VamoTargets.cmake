# Helpers that every target of the project uses.

# Warnings are set per target, never through global flags, so that third-party
# code we pull in is not held to them.
function(vamo_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()

# Sanitizer flags go on every project target when VAMO_SANITIZE is on.
function(vamo_apply_sanitizers target)
  if(VAMO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Every header is included by its path from the repository root ("storage/query.h"). The root is given
# in one place, vamo_source_root, and reaches a target only as a usage requirement of what it links: each
# library of the project carries it to its users. What a target may include is what it links: the test
# include_dependencies (VamoIncludeCheck.cmake) checks that every #include of a file names a header of
# the file's own folder or of a library its target links, and that it runs down the layers of
# cmake/layers.txt.
add_library(vamo_source_root INTERFACE)
target_include_directories(vamo_source_root INTERFACE ${PROJECT_SOURCE_DIR})

# A library of the project: warnings, sanitizers, the include root for itself and its users.
function(vamo_library target)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES" ${ARGN})
  if(ARG_SHARED)
    add_library(${target} SHARED ${ARG_SOURCES})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${target} PUBLIC vamo_source_root)
  if(VAMO_FAST_TEST_BUILD)
    # A library's sources compiled together in batches: the same code, parsed once per batch.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  vamo_set_warnings(${target})
  vamo_apply_sanitizers(${target})
endfunction()

function(vamo_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE vamo_source_root)
  vamo_set_warnings(${target})
  vamo_apply_sanitizers(${target})
endfunction()

# The station's shared memory objects have fixed names. Where this machine lets a process have mounts of
# its own (root), a test that makes them runs with a /dev/shm of its own (tests/support/private_shm.sh),
# beside the others; elsewhere such tests take turns through the CTest resource lock
# station_shared_memory.
execute_process(COMMAND unshare -m --propagation private true RESULT_VARIABLE _vamo_private_mounts
                OUTPUT_QUIET ERROR_QUIET)
if(_vamo_private_mounts EQUAL 0)
  set(VAMO_PRIVATE_SHM ON)
else()
  set(VAMO_PRIVATE_SHM OFF)
endif()
set(VAMO_PRIVATE_SHM_RUNNER ${PROJECT_SOURCE_DIR}/tests/support/private_shm.sh)

# The test programs with a PostgreSQL server of their own (tests/support/lab_server.h) take turns where
# stations play in real time beside them, which servers side by side starve of their polls; the core build
# has no stations and runs them side by side.
if(VAMO_CORE_ONLY)
  set(VAMO_LAB_SERVER_LOCK "")
else()
  set(VAMO_LAB_SERVER_LOCK RESOURCE_LOCK lab_server)
endif()

# A GoogleTest executable registered with CTest, one CTest entry per test case.
# Widget tests run on Qt's offscreen platform; QT_APPLICATION gives them a QApplication for the whole run.
# LOCKS names CTest resource locks (tests that share a fixed system name).
# STATION_SHARED_MEMORY: the test makes the station's shared memory (see VAMO_PRIVATE_SHM above).
# COST marks slow tests, which CTest then starts first, so that a fresh run does not end on them.
function(vamo_test target)
  cmake_parse_arguments(ARG "QT_APPLICATION;STATION_SHARED_MEMORY" "COST" "SOURCES;LIBS;LOCKS" ${ARGN})
  vamo_executable(${target} ${ARG_SOURCES})
  if(VAMO_FAST_TEST_BUILD)
    # The code under test keeps the build's optimisation; the test's own code is compiled once per batch
    # of sources and without optimisation, which halves its compile time.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(ARG_QT_APPLICATION)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vamo_qt_test_main GTest::gtest)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  if(ARG_STATION_SHARED_MEMORY)
    if(VAMO_PRIVATE_SHM)
      # gtest_discover_tests runs the listing and every case through the emulator.
      set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${VAMO_PRIVATE_SHM_RUNNER})
    else()
      list(APPEND ARG_LOCKS station_shared_memory)
    endif()
  endif()
  set(locks "")
  if(ARG_LOCKS)
    set(locks RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  if(ARG_COST)
    list(APPEND locks COST ${ARG_COST})
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "VAMO_STATION_DIR=${VAMO_STATION_DIR}" ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen" ${locks}
    DISCOVERY_TIMEOUT 60)
endfunction()
