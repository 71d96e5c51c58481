# Precompiled headers. Most sources of the Windows builds include the
# Windows headers, which cost the compiler more than the sources
# themselves; loading them precompiled takes about half the time. Sources
# that do not include them (the portable code) would only pay for loading
# the precompiled file, and would see Windows' macros they were not written
# for, so they are compiled as before: a scan of the includes
# (windows_sources.py) picks the sources that reach a Windows header.
#
# The header is compiled twice a build, once as the libraries are compiled
# and once as the test programs are (with GoogleTest); every target whose
# compile options match one of them reuses it. The host build has no
# Windows headers: there the test sources that include GoogleTest share it
# precompiled.
#
#   phonaro_use_precompiled_headers()   once, after every folder is added
#
# The host, win and win32 presets switch it on; a build folder can do
# without: cmake --preset win -DPHONARO_PRECOMPILED_HEADERS=OFF

option(PHONARO_PRECOMPILED_HEADERS "Precompile the Windows headers and GoogleTest's" OFF)

# The C++ sources of a target, as absolute paths, in <out>.
function(_phonaro_cxx_sources target out)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  set(_result)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_dir} NORMALIZE)
    list(APPEND _result ${_source})
  endforeach()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

function(phonaro_use_precompiled_headers)
  if(NOT PHONARO_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_here ${PROJECT_SOURCE_DIR}/cmake/precompiled)
  if(WIN32)
    set(_scan_mode)
    set(_test_header ${_here}/windows_headers_gtest.h)
  else()
    set(_scan_mode --gtest)
    set(_test_header ${_here}/gtest_headers.h)
  endif()

  _phonaro_own_code_targets(_targets)  # PhonaroLayers
  set(_sources)
  foreach(_target IN LISTS _targets)
    _phonaro_cxx_sources(${_target} _own)
    list(APPEND _sources ${_own})
  endforeach()
  list(REMOVE_DUPLICATES _sources)

  set(_list ${CMAKE_BINARY_DIR}/precompiled/sources.txt)
  set(_chosen_file ${CMAKE_BINARY_DIR}/precompiled/windows_sources.txt)
  string(REPLACE ";" "\n" _text "${_sources}")
  file(WRITE ${_list} "${_text}\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/windows_sources.py ${_scan_mode} ${_list}
            ${_chosen_file} ${PHONARO_SCAN_INCLUDE_DIRS}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "The scan for sources that include the precompiled headers failed")
  endif()
  file(STRINGS ${_chosen_file} _chosen)

  # The targets that compile the header: one compiled as the libraries
  # (Windows builds), one as the test programs (phonaro_compile_for_tests).
  set(_lib_options "-")
  if(WIN32)
    add_library(phonaro_pch_lib STATIC ${_here}/donor.cpp)
    target_precompile_headers(phonaro_pch_lib PRIVATE ${_here}/windows_headers.h)
    get_target_property(_lib_options phonaro_pch_lib COMPILE_OPTIONS)
  endif()
  set(_test_donor)
  set(_test_options "-")
  if(TARGET GTest::gtest)
    add_library(phonaro_pch_test STATIC ${_here}/donor.cpp)
    phonaro_compile_for_tests(phonaro_pch_test)
    target_link_libraries(phonaro_pch_test PRIVATE GTest::gtest)
    target_precompile_headers(phonaro_pch_test PRIVATE ${_test_header})
    set(_test_donor phonaro_pch_test)
    get_target_property(_test_options ${_test_donor} COMPILE_OPTIONS)
    if(NOT PHONARO_RUN_TESTS)
      set_target_properties(phonaro_pch_test PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()

  foreach(_target IN LISTS _targets)
    # Targets with options of their own reuse a header compiled with the
    # same options, or none.
    get_target_property(_options ${_target} COMPILE_OPTIONS)
    if("${_options}" STREQUAL "${_lib_options}")
      set(_donor phonaro_pch_lib)
    elseif("${_options}" STREQUAL "${_test_options}")
      set(_donor ${_test_donor})
    else()
      continue()
    endif()
    _phonaro_cxx_sources(${_target} _own)
    set(_used FALSE)
    set(_skipped)
    foreach(_source IN LISTS _own)
      get_source_file_property(_source_options ${_source} TARGET_DIRECTORY ${_target} COMPILE_OPTIONS)
      if(_source IN_LIST _chosen AND NOT _source_options)
        set(_used TRUE)
      else()
        list(APPEND _skipped ${_source})
      endif()
    endforeach()
    if(NOT _used)
      continue()
    endif()
    if(_skipped)
      set_source_files_properties(${_skipped} TARGET_DIRECTORY ${_target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_precompile_headers(${_target} REUSE_FROM ${_donor})
  endforeach()
endfunction()
