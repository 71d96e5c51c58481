# mingw-w64 i686 (posix thread model): compiled and linked to keep the code
# 32-bit clean; these machines cannot execute it.
set(PHONARO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
