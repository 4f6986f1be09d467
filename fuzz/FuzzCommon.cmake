# Shared by the fuzz harnesses: builds a libFuzzer executable and instruments
# the libraries that hold the loaders, so that the fuzzer sees their coverage.
set(QL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
include_guard(GLOBAL)

# Every harness and the seed writer: what `make fuzz` builds.
add_custom_target(fuzz_harnesses)

# ql_fuzz_instrument(LIB ...)
# Compiles the libraries with coverage and the sanitizers. Whatever links
# them (the harnesses, but also the program, the sample generator and the
# seed writer of the same build) needs the sanitizer runtimes, so the link
# flags travel with the libraries to every consumer.
function(ql_fuzz_instrument)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${QL_FUZZ_FLAGS})
      target_link_options(${lib} INTERFACE ${QL_FUZZ_FLAGS})
    endif()
  endforeach()
endfunction()

ql_fuzz_instrument(coretal image formats metadata settings)

# ql_fuzzer(NAME SOURCES ... DEPS ...)
function(ql_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${QL_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${QL_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
  add_dependencies(fuzz_harnesses ${name})
endfunction()
