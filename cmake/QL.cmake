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

# Paths of the tests (fixtures, samples, stand-in programs, the build folder)
# are given relative to the source or build folder and made whole at run time
# by tests/support/TestPaths.h, which ql_test_paths force-includes: a compile
# unit that carried the clone's own path would miss the compiler cache in
# every other clone.
#   ql_source_path(VAR "tests/fixtures")   VAR: the definition's value
#   ql_build_file(VAR target)              VAR: the value naming the target's file
#   ql_test_paths(target PRIVATE|INTERFACE)
function(ql_source_path var rel)
  set(${var} "ql::testpaths::InSource(\"${rel}\")" PARENT_SCOPE)
endfunction()
function(ql_build_path var rel)
  set(${var} "ql::testpaths::InBuild(\"${rel}\")" PARENT_SCOPE)
endfunction()
function(ql_build_file var target)
  set(${var} "ql::testpaths::InBuild(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${CMAKE_BINARY_DIR}>\")" PARENT_SCOPE)
endfunction()
function(ql_test_paths target scope)
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} ${scope} "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include support/TestPaths.h>")
endfunction()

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
  ql_test_program(${name} LABEL ${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  ql_test_paths(${name} PRIVATE)
  ql_source_path(fixtures "tests/fixtures")
  target_compile_definitions(${name} PRIVATE "QL_FIXTURES_DIR=${fixtures}")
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

# The test programs whose code under test starts threads, for `make tsan`:
# the build writes them, one a line with the ctest label of their tests, to
# <build>/tsan-programs.txt. A program counts when its own sources, or those
# of a library it names among its DEPS (the code under test), start a
# thread: a std::thread, std::jthread or std::async, pthread_create, a
# QThread, QThreadPool or QtConcurrent, or the program's worker pool
# (coretal/WorkerPool.h). What the sources do not show (a program that
# starts the program under test) a CMakeLists.txt declares with
# ql_starts_threads(target). Test programs not made by ql_test register
# with ql_test_program(target LABEL label).
set(QL_THREAD_START_REGEX "std::j?thread|std::async|pthread_create|QThread|QtConcurrent|coretal/WorkerPool[.]h")
function(ql_starts_threads target)
  set_property(TARGET ${target} PROPERTY QL_STARTS_THREADS TRUE)
endfunction()
function(ql_test_program target)
  cmake_parse_arguments(A "" "LABEL" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QL_TEST_PROGRAMS "${target}=${A_LABEL}")
endfunction()
# Whether the target's own sources start threads (or it is declared to).
function(ql_target_starts_threads target out)
  get_target_property(declared ${target} QL_STARTS_THREADS)
  if(declared)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(${out} FALSE PARENT_SCOPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "[.](c|cc|cpp|cxx|h|hpp)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    if(NOT EXISTS ${source})
      continue()
    endif()
    file(STRINGS ${source} hits REGEX "${QL_THREAD_START_REGEX}" LIMIT_COUNT 1)
    if(hits)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()
# Run once every target is made (the end of the top CMakeLists.txt).
function(ql_write_threaded_tests file)
  get_property(programs GLOBAL PROPERTY QL_TEST_PROGRAMS)
  set(lines "")
  foreach(entry IN LISTS programs)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 label)
    ql_target_starts_threads(${program} threaded)
    if(NOT threaded)
      get_target_property(deps ${program} LINK_LIBRARIES)
      foreach(dep IN LISTS deps)
        if(TARGET ${dep} AND NOT dep MATCHES "::")
          ql_target_starts_threads(${dep} threaded)
          if(threaded)
            break()
          endif()
        endif()
      endforeach()
    endif()
    if(threaded)
      string(APPEND lines "${program} ${label}\n")
    endif()
  endforeach()
  file(WRITE ${file}.new "${lines}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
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
