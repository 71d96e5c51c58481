# mingw-w64 x86_64 (posix thread model): the build that runs under Wine.
set(PHONARO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
