# Helpers that declare tests, benchmarks and fuzz targets the same way in
# every subsystem.
#
#   phonaro_test(<name> SOURCES <files...> [LIBS <targets...>]
#                [RESOURCE_LOCK <names...>] [TIMEOUT <seconds>] [LABELS <labels...>]
#                [LAUNCHER <command...>])
#     A GoogleTest executable registered as one CTest entry (cheap under
#     Wine: no discovery run). In the win build CTest starts it through Wine.
#     Its main (tools/testmain) fails when no test ran.
#     A LAUNCHER command runs first and is handed the test's command line
#     (with Wine in front in the win build), e.g. to start peer programs.
#
#   phonaro_bench(<name> SOURCES <files...> [LIBS <targets...>])
#     A Google Benchmark executable (host builds only), linked with the
#     shared helpers of bench/ ("bench_support.h").
#
#   phonaro_win_bench(<name>)
#     Marks a program of the win build as a benchmark that runs under Wine:
#     make bench builds it (target win_benchmarks) and runs it; make test,
#     which runs no benchmark, does not build it, nor does the win32 build
#     (like its test programs, it builds there only when named).
#
#   phonaro_fuzz(<name> SOURCES <files...> [LIBS <targets...>])
#     A libFuzzer target (host builds only). In a normal host build it is
#     linked with a replay driver and CTest replays fuzz/corpus/<name>.

include(PhonaroTestCosts)

set(PHONARO_ENABLE_TESTS ON CACHE BOOL "Declare the tests (GoogleTest)")
# A build whose tests are not run (win32) builds the libraries and the
# program by default; its test programs, the test-only libraries of the
# tests/ folders and the test equipment of tools/ build only when named.
set(PHONARO_RUN_TESTS ON CACHE BOOL "Build the tests by default and register them with CTest")
set(PHONARO_ENABLE_BENCHMARKS OFF CACHE BOOL "Build the benchmarks (host builds)")

# Test code is compiled for a quick build: optimised lightly in the win
# build, not at all under the sanitizers (the host build), where the
# instrumentation makes optimising slow. The libraries under test keep the
# build's own level.
function(phonaro_compile_for_tests target)
  if(PHONARO_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

function(phonaro_test name)
  if(NOT PHONARO_ENABLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK;LABELS;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  phonaro_compile_for_tests(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} phonaro_test_main GTest::gtest)
  if(NOT PHONARO_RUN_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  _phonaro_register_program_test(${name} ${name} "${T_TIMEOUT}" "${T_LABELS}" "${T_RESOURCE_LOCK}" "${T_LAUNCHER}")
endfunction()

# One CTest entry for a test program, with its arguments after the
# program's own. A test that needs the display runs on one of the test
# environment's display lanes (scripts/display-lane): CTest hands out the
# lanes as a resource, so window tests run side by side, each on a display
# and Wine server of its own.
function(_phonaro_register_program_test name program timeout labels locks launcher)
  set(_display_lane OFF)
  if(WIN32 AND "display" IN_LIST locks)
    list(REMOVE_ITEM locks display)
    set(_display_lane ON)
  endif()
  # CTest puts Wine in front of a program it starts itself; behind a
  # launcher or the lane's script the command names Wine.
  set(_command ${program})
  if(launcher OR _display_lane)
    set(_command ${launcher} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program}>)
  endif()
  if(_display_lane)
    set(_command ${PROJECT_SOURCE_DIR}/scripts/display-lane ${_command})
  endif()
  _phonaro_register_test(${name} "${timeout}" "${labels}" "${locks}" ${_command} --gtest_brief=1 ${ARGN})
  if(_display_lane)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "display:1")
  endif()
endfunction()

# One CTest entry: the command, run beside the test programs, with its time
# limit (1800 s unless given), labels and resource locks. The limit only
# catches a test that hangs: the longest window test takes about 300 s on an
# idle machine, and on two cores shared with other work it has passed 900 s.
function(_phonaro_register_test name timeout labels locks)
  add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT timeout)
    set(timeout 1800)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  # Under Wine every other test takes one of the processors CTest is told
  # of (scripts/run-tests): the window tests mostly wait, so they run beside
  # as many busy tests as there are processors.
  if(WIN32)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "processor:1")
  endif()
  phonaro_apply_test_cost(${name})
endfunction()

#   phonaro_test_entry(<name> <test program> [ARGS <arguments...>]
#                      [LABELS <labels...>] [TIMEOUT <seconds>]
#                      [RESOURCE_LOCK <names...>])
#     One more CTest entry that runs an existing test program with other
#     arguments (a gtest filter, disabled tests), e.g. under a label that
#     make test leaves out.
function(phonaro_test_entry name program)
  if(NOT PHONARO_ENABLE_TESTS OR NOT PHONARO_RUN_TESTS OR NOT TARGET ${program})
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "ARGS;LABELS;RESOURCE_LOCK" ${ARGN})
  _phonaro_register_program_test(${name} ${program} "${T_TIMEOUT}" "${T_LABELS}" "${T_RESOURCE_LOCK}" "" ${T_ARGS})
endfunction()

#   phonaro_test_cases_alone(<name> <test program> CASES <gtest filter>
#                            [RESOURCE_LOCK <names...>])
#     Takes the cases the filter names out of the test program's own entry
#     and runs them as an entry of their own that runs alone (RUN_SERIAL):
#     make test runs it after the builds, with no other test beside it.
function(phonaro_test_cases_alone name program)
  cmake_parse_arguments(T "" "CASES" "RESOURCE_LOCK" ${ARGN})
  phonaro_test_entry(${name} ${program} ARGS --gtest_filter=${T_CASES} RESOURCE_LOCK ${T_RESOURCE_LOCK})
  if(TEST ${name})
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    set_tests_properties(${program} PROPERTIES ENVIRONMENT "GTEST_FILTER=-${T_CASES}")
  endif()
endfunction()

function(phonaro_bench name)
  if(WIN32 OR NOT PHONARO_ENABLE_BENCHMARKS OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} phonaro_bench_support benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY PHONARO_BENCHMARKS ${name})
endfunction()

function(phonaro_win_bench name)
  if(NOT TARGET win_benchmarks)
    add_custom_target(win_benchmarks)
  endif()
  add_dependencies(win_benchmarks ${name})
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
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
  phonaro_compile_for_tests(${name})
  target_link_libraries(${name} PRIVATE phonaro_fuzz_replay)
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(PHONARO_RUN_TESTS AND EXISTS ${corpus})
    add_test(NAME ${name}_replay COMMAND ${name} ${corpus})
  endif()
endfunction()

#   phonaro_tsan_test(<name> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <seconds>])
#     Host builds with sanitizers only: a GoogleTest executable built with
#     ThreadSanitizer instead of AddressSanitizer (the two cannot share one
#     binary). A project library named in LIBS is linked as its
#     ThreadSanitizer copy (phonaro_tsan_library), with the libraries it
#     links; other names in LIBS are system libraries.
function(phonaro_tsan_test name)
  if(WIN32 OR NOT PHONARO_SANITIZE OR NOT PHONARO_ENABLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(_gtest /usr/src/googletest/googletest)
  if(NOT TARGET phonaro_gtest_tsan)
    add_library(phonaro_gtest_tsan STATIC ${_gtest}/src/gtest-all.cc
                ${PROJECT_SOURCE_DIR}/tools/testmain/test_main.cpp)
    target_include_directories(phonaro_gtest_tsan SYSTEM PUBLIC ${_gtest}/include PRIVATE ${_gtest})
    _phonaro_use_tsan(phonaro_gtest_tsan)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE phonaro_gtest_tsan pthread)
  # The libraries are linked once every subsystem has defined its own.
  # (A deferred call reads its variables when it runs: the names go in as text.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _phonaro_tsan_link ${name} ${T_LIBS})")
  _phonaro_use_tsan(${name})
  if(NOT PHONARO_RUN_TESTS)
    return()
  endif()
  _phonaro_register_test(${name} "${T_TIMEOUT}" "" "" ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
endfunction()

function(_phonaro_tsan_link name)
  foreach(_lib ${ARGN})
    if(TARGET ${_lib})
      phonaro_tsan_library(${_lib} _lib)
    endif()
    target_link_libraries(${name} PRIVATE ${_lib})
  endforeach()
endfunction()

#   phonaro_tsan_library(<library> <out-var>)
#     The ThreadSanitizer copy of a static library of the project,
#     <library>_tsan: the same sources, include paths and definitions, linking
#     the copies of the project libraries the original links. Made once, on
#     first use; <out-var> receives its name. Other targets (interface and
#     imported libraries) are used as they are.
function(phonaro_tsan_library lib out)
  get_target_property(_type ${lib} TYPE)
  get_target_property(_imported ${lib} IMPORTED)
  if(NOT _type STREQUAL "STATIC_LIBRARY" OR _imported)
    set(${out} ${lib} PARENT_SCOPE)
    return()
  endif()
  set(_copy ${lib}_tsan)
  set(${out} ${_copy} PARENT_SCOPE)
  if(TARGET ${_copy})
    return()
  endif()
  get_target_property(_dir ${lib} SOURCE_DIR)
  get_target_property(_sources ${lib} SOURCES)
  set(_absolute "")
  foreach(_source ${_sources})
    if(NOT IS_ABSOLUTE "${_source}" AND NOT _source MATCHES "^\\$<")
      set(_source ${_dir}/${_source})
    endif()
    list(APPEND _absolute ${_source})
  endforeach()
  add_library(${_copy} STATIC EXCLUDE_FROM_ALL ${_absolute})
  foreach(_prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
          INTERFACE_COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(_value ${lib} ${_prop})
    if(_value)
      set_property(TARGET ${_copy} PROPERTY ${_prop} ${_value})
    endif()
  endforeach()
  _phonaro_use_tsan(${_copy})
  get_target_property(_links ${lib} LINK_LIBRARIES)
  get_target_property(_interface ${lib} INTERFACE_LINK_LIBRARIES)
  set(_mapped "")
  foreach(_link ${_links} ${_interface})
    if(_link MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(_link ${CMAKE_MATCH_1})
    endif()
    if(_link AND TARGET ${_link})
      phonaro_tsan_library(${_link} _link)
    endif()
    if(_link AND NOT _link MATCHES "-NOTFOUND$")
      list(APPEND _mapped ${_link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _mapped)
  target_link_libraries(${_copy} PUBLIC ${_mapped})
endfunction()

# Swaps the project-wide AddressSanitizer options of a target for ThreadSanitizer.
function(_phonaro_use_tsan target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(_opts ${target} ${prop})
    if(_opts)
      list(FILTER _opts EXCLUDE REGEX "^-fsanitize=")
      set_property(TARGET ${target} PROPERTY ${prop} ${_opts})
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -fsanitize=thread)
  target_link_options(${target} PRIVATE -fsanitize=thread)
endfunction()

#   phonaro_exclude_tests_from_all(<dir>)
#     In a build whose tests are not run: takes every tests/ folder below
#     <dir>, and <dir>/tools, out of the default build.
function(phonaro_exclude_tests_from_all dir)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    get_filename_component(_leaf ${_sub} NAME)
    if(_leaf STREQUAL "tests" OR _sub STREQUAL "${PROJECT_SOURCE_DIR}/tools")
      set_property(DIRECTORY ${_sub} PROPERTY EXCLUDE_FROM_ALL ON)
    else()
      phonaro_exclude_tests_from_all(${_sub})
    endif()
  endforeach()
endfunction()
