# Cross build for 64-bit Windows with Debian's MinGW-w64 (x86-64, win32 thread model): only the
# test fixture that the 32-bit tool must refuse is built so.
#   cmake -S tests/wine/fixtures/x86-64 -B build/windows/fixtures/x86-64 \
#     --toolchain cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
