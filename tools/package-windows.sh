#!/usr/bin/env bash
# Builds the Windows release ZIP: the 32-bit tool and the virtual chip's DLL (in virtual-chip/),
# both stripped of their symbols and debug sections, README.txt, README.md, LICENSE.txt and
# copyright.txt (with CR LF line ends), and the sigrok protocol decoder (in sigrok-decoder/).
# Installs what the cross build needs if the cross compiler is missing (`bash tools/setup.sh
# windows`: the cross compiler, CMake with cpack, make). Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v i686-w64-mingw32-g++-win32 >/dev/null || bash tools/setup.sh windows

dir=build/windows
# CMake keeps the compiler a build folder was first configured with; one made with the posix
# thread model's compiler (before) starts afresh.
if [ -f "$dir/CMakeCache.txt" ] &&
  ! grep -qs 'i686-w64-mingw32-g++-win32"' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
  rm -rf "$dir"
fi
cmake -S . -B "$dir" --toolchain "$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLC_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
rm -f "$dir"/package/*.zip
(cd "$dir" && cpack -G ZIP >/dev/null)
ls "$dir"/package/*.zip
