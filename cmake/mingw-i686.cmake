# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686, win32 thread model).
#   cmake -S . -B build/windows --toolchain cmake/mingw-i686.cmake
#
# The win32 thread model, not posix: the posix one links winpthreads, whose clock and waits call
# GetTickCount64, which Windows XP lacks, so the virtual chip's DLL would not load there at all.
# With win32 threads the C++ runtime uses only what Windows has had since 2000.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++ and libgcc linked in: the exe and the DLL need only Windows' own DLLs (and the exe
# the port DLL), so they run from a bare folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
