# Libraries the project calls but does not write: GoogleTest (built from
# Debian's sources with the current toolchain), Google Benchmark (host),
# zlib, and speex and minizip from the dependency cache that scripts/setup
# fills (speex and minizip from Debian's -dev packages in the host builds).

if(PHONARO_ENABLE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # No test uses GoogleMock: only GoogleTest is built.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  foreach(_target gtest gtest_main)
    phonaro_compile_for_tests(${_target})
  endforeach()
endif()

if(PHONARO_ENABLE_BENCHMARKS)
  find_package(benchmark QUIET)
endif()

if(NOT WIN32)
  # Debian's speex for the host builds.
  find_library(SPEEX_LIBRARY speex REQUIRED)
  find_path(SPEEX_INCLUDE_DIR speex/speex.h REQUIRED)
  add_library(phonaro::speex UNKNOWN IMPORTED GLOBAL)
  set_target_properties(phonaro::speex PROPERTIES
    IMPORTED_LOCATION ${SPEEX_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${SPEEX_INCLUDE_DIR})

  # Debian's minizip (libminizip-dev) over zlib, included as <minizip/...>.
  find_package(ZLIB REQUIRED)
  find_library(MINIZIP_LIBRARY minizip REQUIRED)
  find_path(MINIZIP_INCLUDE_DIR minizip/unzip.h REQUIRED)
  add_library(phonaro::minizip UNKNOWN IMPORTED GLOBAL)
  set_target_properties(phonaro::minizip PROPERTIES
    IMPORTED_LOCATION ${MINIZIP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MINIZIP_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()

if(WIN32)
  find_package(ZLIB REQUIRED)

  # scripts/setup fills $DEPS_DIR when it is set (a cache shared between
  # checkouts), .deps otherwise.
  if(DEFINED ENV{DEPS_DIR})
    set(_default_deps $ENV{DEPS_DIR})
  else()
    set(_default_deps ${PROJECT_SOURCE_DIR}/.deps)
  endif()
  set(PHONARO_DEPS_DIR ${_default_deps} CACHE PATH "Dependency cache filled by scripts/setup")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_triplet x86_64-w64-mingw32)
  else()
    set(_triplet i686-w64-mingw32)
  endif()
  set(_deps ${PHONARO_DEPS_DIR}/${_triplet})
  foreach(lib speex minizip)
    if(NOT EXISTS ${_deps}/lib/lib${lib}.a)
      message(FATAL_ERROR "${_deps}/lib/lib${lib}.a is missing: run scripts/setup")
    endif()
    add_library(phonaro::${lib} STATIC IMPORTED GLOBAL)
    set_target_properties(phonaro::${lib} PROPERTIES
      IMPORTED_LOCATION ${_deps}/lib/lib${lib}.a
      INTERFACE_INCLUDE_DIRECTORIES ${_deps}/include)
  endforeach()
  set_property(TARGET phonaro::minizip APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
