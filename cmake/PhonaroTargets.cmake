# Helpers that declare tests, benchmarks and fuzz targets the same way in
# every subsystem.
#
#   phonaro_test(<name> SOURCES <files...> [LIBS <targets...>]
#                [RESOURCE_LOCK <names...>] [TIMEOUT <seconds>] [LABELS <labels...>])
#     A GoogleTest executable registered as one CTest entry (cheap under
#     Wine: no discovery run). In the win build CTest starts it through Wine.
#
#   phonaro_bench(<name> SOURCES <files...> [LIBS <targets...>])
#     A Google Benchmark executable (host builds only).
#
#   phonaro_fuzz(<name> SOURCES <files...> [LIBS <targets...>])
#     A libFuzzer target (host builds only). In a normal host build it is
#     linked with a replay driver and CTest replays fuzz/corpus/<name>.

set(PHONARO_ENABLE_TESTS ON CACHE BOOL "Build the tests")
set(PHONARO_RUN_TESTS ON CACHE BOOL "Register the tests with CTest")

function(phonaro_test name)
  if(NOT PHONARO_ENABLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT PHONARO_RUN_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

function(phonaro_bench name)
  if(WIN32 OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY PHONARO_BENCHMARKS ${name})
endfunction()

function(phonaro_fuzz name)
  if(WIN32)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY PHONARO_FUZZERS ${name})
  if(PHONARO_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  target_link_libraries(${name} PRIVATE phonaro_fuzz_replay)
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(PHONARO_RUN_TESTS AND EXISTS ${corpus})
    add_test(NAME ${name}_replay COMMAND ${name} ${corpus})
  endif()
endfunction()
