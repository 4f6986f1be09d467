# Builds a libFuzzer harness of one of the loaders. The libraries that hold the
# loaders are instrumented for coverage and built with the same sanitizers, so
# that the fuzzer is guided by them and over-reads in them are caught.
# The flags are set in every directory that includes this file (a variable
# does not outlive the directory); the rest runs once.
set(QL_LOADER_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
include_guard(GLOBAL)

foreach(lib coretal image)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${QL_LOADER_FUZZ_SANITIZERS})
  endif()
endforeach()

# ql_loader_fuzzer(NAME SOURCES ... DEPS ...)
function(ql_loader_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${QL_LOADER_FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${QL_LOADER_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests
                                             ${CMAKE_SOURCE_DIR}/fuzz)
endfunction()
