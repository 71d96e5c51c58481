# Unity builds: the C++ sources of each target are compiled a few at a time
# as one translation unit, so the headers they share (the Windows headers,
# the class layer, GoogleTest) are parsed once a group instead of once a
# source. A configure-time scan (unity_groups.py) puts only sources together
# whose file-local names (helpers, constants, types, macros) cannot meet;
# the others are compiled on their own as before.
#
#   phonaro_use_unity_builds()   once, in the top folder
#
# The host, win and win32 presets switch it on, which roughly halves the
# compile time of a clean build. Editing one source recompiles its whole
# group; a developer who edits one library for a while can switch a build
# folder back to one unit per source:
#   cmake --preset win -DPHONARO_UNITY_BUILD=OFF

option(PHONARO_UNITY_BUILD "Compile each target's sources in groups (unity build)" OFF)
set(PHONARO_UNITY_GROUP_SIZE 8 CACHE STRING "Most sources in one unity group")

function(phonaro_use_unity_builds)
  if(NOT PHONARO_UNITY_BUILD)
    return()
  endif()
  # Run once every folder, and every copy of a library made at the end
  # (the ThreadSanitizer copies), has added its targets.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _phonaro_unity_groups)
endfunction()

function(_phonaro_unity_groups)
  _phonaro_own_code_targets(_all)  # PhonaroLayers
  set(_lines)
  set(_targets)
  foreach(_target IN LISTS _all)
    get_target_property(_dir ${_target} SOURCE_DIR)
    get_target_property(_sources ${_target} SOURCES)
    set(_count 0)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_dir} NORMALIZE)
      # Generated sources do not exist yet; sources with options of their
      # own are never combined.
      if(NOT EXISTS ${_source} OR _source MATCHES "^${CMAKE_BINARY_DIR}/")
        continue()
      endif()
      set(_own)
      foreach(_prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(_value ${_source} TARGET_DIRECTORY ${_target} ${_prop})
        if(_value)
          set(_own TRUE)
        endif()
      endforeach()
      if(NOT _own)
        list(APPEND _lines "${_target}\t${_source}")
        math(EXPR _count "${_count} + 1")
      endif()
    endforeach()
    if(_count GREATER 1)
      list(APPEND _targets ${_target})
    endif()
  endforeach()

  set(_list ${CMAKE_BINARY_DIR}/unity/sources.txt)
  set(_groups ${CMAKE_BINARY_DIR}/unity/groups.txt)
  list(JOIN _lines "\n" _text)
  file(WRITE ${_list} "${_text}\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py
            ${_list} ${_groups} ${PHONARO_UNITY_GROUP_SIZE} ${PHONARO_SCAN_INCLUDE_DIRS}
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "Splitting the sources into unity groups failed")
  endif()

  foreach(_target IN LISTS _targets)
    set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endforeach()
  file(STRINGS ${_groups} _grouped)
  foreach(_line IN LISTS _grouped)
    string(REPLACE "\t" ";" _fields "${_line}")
    list(GET _fields 0 _target)
    list(GET _fields 1 _source)
    list(GET _fields 2 _group)
    set_source_files_properties(${_source} TARGET_DIRECTORY ${_target}
                                PROPERTIES UNITY_GROUP ${_group})
  endforeach()
  # The groups are made when CMake runs (a changed CMakeLists.txt, an added
  # source). A source edited since that gains a name its group mates use
  # fails to compile, naming both; running CMake again regroups it.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py ${PROJECT_SOURCE_DIR}/cmake/windows_sources.py)
endfunction()
