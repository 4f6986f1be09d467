# Helpers shared by every folder's CMakeLists.txt.

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order,
# so that a new folder needs no edit here.
function(ql_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(sub ${child} DIRECTORY)
    if(NOT (dir STREQUAL "tests" AND sub STREQUAL "support"))
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${sub} ${CMAKE_BINARY_DIR}/${dir}/${sub})
    endif()
  endforeach()
endfunction()

include(Floors)

# ql_library(NAME SOURCES ... [DEPS ...] [QT])
# A static library whose headers are included by path from src/. A library of
# src/ links only libraries of lower floors (Floors.cmake).
function(ql_library name)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS" ${ARGN})
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/src/" at)
  if(at EQUAL 0)
    ql_floor_of(${name} floor)
    if(floor LESS 0)
      message(FATAL_ERROR "${name} has no floor in cmake/Floors.cmake")
    endif()
    foreach(dep IN LISTS A_DEPS)
      ql_floor_of(${dep} dep_floor)
      if(dep_floor GREATER_EQUAL 0 AND NOT dep_floor LESS floor)
        message(FATAL_ERROR "${name} (floor ${floor}) links ${dep} (floor ${dep_floor}): a library links only lower floors (cmake/Floors.cmake)")
      endif()
    endforeach()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# The sanitizer's settings in the tests' environment: its suppressions (each
# line with its reason) for reports inside libraries built without it.
set(QL_SANITIZER_TEST_PROPERTIES "")
if(QL_SANITIZE STREQUAL "thread")
  set(QL_SANITIZER_TEST_PROPERTIES ENVIRONMENT_MODIFICATION
    "TSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp")
elseif(QL_SANITIZE)
  set(QL_SANITIZER_TEST_PROPERTIES ENVIRONMENT_MODIFICATION
    "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endif()

# ql_test(NAME SOURCES ... [DEPS ...] [TIMEOUT SECONDS])
# One GoogleTest executable per folder; tests run with the offscreen Qt platform
# and with the fixtures folder and a private configuration folder in the
# environment, labelled with the program's name (ctest -L coretal_tests).
# TIMEOUT ends a test of the program that runs longer.
function(ql_test name)
  cmake_parse_arguments(A "QT" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  set(timeout)
  if(A_TIMEOUT)
    set(timeout TIMEOUT ${A_TIMEOUT})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QL_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # The test programs' own sources (assertion macros, fixtures) optimised for
  # debugging: they compile in a third less time than at -O2, while the code
  # under test, in the libraries, keeps the build's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} ${QL_SANITIZER_TEST_PROPERTIES} ${timeout}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUENTARLITE_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config/${name}")
endfunction()

# ql_bench(NAME SOURCES ... [DEPS ...])
function(ql_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # coretal: the count of usable processors every benchmark's thread counts
  # follow, as the program's and the library's do.
  target_link_libraries(${name} PRIVATE ${A_DEPS} coretal benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
endfunction()
