# Cross-build for Windows with Debian's MinGW-w64 (the POSIX thread model,
# which has std::mutex and std::thread). The shipped programs are 32-bit
# (i686), so one build runs on 32- and 64-bit Windows alike; pass
# -DGOODSFIX_WINDOWS_ARCH=x86_64 for a 64-bit build. Pass this file by
# absolute path:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64.cmake
# Executables are linked statically, so they need no MinGW DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT GOODSFIX_WINDOWS_ARCH)
  set(GOODSFIX_WINDOWS_ARCH i686)
endif()
set(GOODSFIX_WINDOWS_ARCH ${GOODSFIX_WINDOWS_ARCH} CACHE STRING "i686 or x86_64")
set(CMAKE_SYSTEM_PROCESSOR ${GOODSFIX_WINDOWS_ARCH})

set(_mingw ${GOODSFIX_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Only the MinGW tree is searched for libraries and packages, so the Linux
# GoogleTest (or anything else of the host) is never picked up.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
