# Shared part of the mingw-w64 toolchain files. The including file sets
# PHONARO_MINGW_TRIPLET before including this one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.0)

set(CMAKE_C_COMPILER   ${PHONARO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PHONARO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${PHONARO_MINGW_TRIPLET}-windres)
set(CMAKE_AR           ${PHONARO_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${PHONARO_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${PHONARO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything the program needs is linked in: no mingw DLL has to travel with it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
