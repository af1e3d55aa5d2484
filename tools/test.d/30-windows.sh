#!/usr/bin/env bash
# The 32-bit Windows build under Wine: cross-builds the tool, its virtual-chip DLL, the test
# fixtures and the release package, builds the native tool as the reference, and runs
# tests/wine/run_tests.py on each Windows version. Runs alone too, on a fresh clone (it installs
# what is missing).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$(date +%s)

for tool in i686-w64-mingw32-g++-win32 i686-w64-mingw32-objdump wine wineboot wineserver python3 cpack; do
  command -v "$tool" >/dev/null || { bash tools/setup.sh; break; }
done

jobs=${LC_JOBS:-$(nproc)}
win=build/windows
native=build/windows-native

# CMake keeps the compiler a build folder was first configured with: one made with the posix
# thread model's compiler (before) would stay a build that XP cannot run. Such a folder starts
# afresh.
if [ -f "$win/CMakeCache.txt" ] &&
  ! grep -qs 'i686-w64-mingw32-g++-win32"' "$win"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
  rm -rf "$win"
fi

echo "-- cross build ($win)"
cmake -S . -B "$win" --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLC_WERROR=ON >/dev/null
cmake --build "$win" -j "$jobs" >/dev/null
cmake -S tests/wine/fixtures -B "$win/fixtures" --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$win/fixtures" -j "$jobs" >/dev/null
rm -f "$win"/package/*.zip
(cd "$win" && cpack -G ZIP >/dev/null)
package=$(ls "$win"/package/*.zip)

echo "-- native reference build ($native)"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON -DLC_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" >/dev/null

# A quiet Wine of our own: a fresh 32-bit prefix for this run, no display, no crash debugger,
# no Mono or Gecko installs, and one wineserver kept alive for all the runs.
export WINEPREFIX=$root/$win/wine-prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# A server left over from an interrupted run would hold on to the old prefix.
[ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
wineserver -p
echo "-- wine prefix ($WINEPREFIX)"
wineboot -i >/dev/null 2>&1

# Every case once per Windows version the prefix can pretend to be: XP and 7 (where the bench
# PCs with parallel ports are), Vista and 10. Wine itself has every function on every version, so what
# XP lacks is checked on the files (the package check, run once), not by these runs.
status=0
package_arg=(--package "$package")
for version in win7 winxp vista win10; do
  python3 tests/wine/run_tests.py --native "$native" --windows "$win" --fixtures "$win/fixtures" \
    --sessions tests/e2e/sessions --work "$win/wine-tests/$version" --windows-version "$version" \
    "${package_arg[@]}" || status=1
  package_arg=()
done
[ $status -eq 0 ] || { echo "windows suite: FAILED"; exit 1; }
echo "windows suite: $(($(date +%s) - started)) s"
