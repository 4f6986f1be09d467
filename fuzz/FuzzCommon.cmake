# Shared by the fuzz harnesses: builds a libFuzzer executable and instruments
# the libraries that hold the loaders, so that the fuzzer sees their coverage.
set(QL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
include_guard(GLOBAL)

foreach(lib coretal image formats metadata settings)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${QL_FUZZ_FLAGS})
  endif()
endforeach()

# ql_fuzzer(NAME SOURCES ... DEPS ...)
function(ql_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${flags})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${flags})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
endfunction()
