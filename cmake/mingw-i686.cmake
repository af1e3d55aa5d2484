# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686, win32 thread model).
#   cmake -S . -B build/windows --toolchain cmake/mingw-i686.cmake
#
# The win32 thread model, not posix: the posix one links winpthreads, whose clock and waits call
# GetTickCount64, which Windows XP lacks, so the virtual chip's DLL would not load there at all.
# With win32 threads the C++ runtime uses only what Windows has had since 2000.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
