#!/usr/bin/env bash
# The 32-bit Windows build under Wine: cross-builds the tool, its virtual-chip DLL, the test
# fixtures and the release package, builds the native tool as the reference and the runner of the
# Wine cases (tests/wine/runner), and runs the cases on each Windows version. Runs alone too, on a
# fresh clone (it installs what is missing).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$(date +%s)

for tool in i686-w64-mingw32-g++-win32 i686-w64-mingw32-objdump x86_64-w64-mingw32-g++-win32 wine \
  wineboot wineserver cpack; do
  command -v "$tool" >/dev/null || { bash tools/setup.sh; break; }
done
[ -x /usr/lib/wine/wine64 ] || bash tools/setup.sh
# The runner reads the release ZIP with libzip and its manifest with libxml2.
[ -f /usr/include/zip.h ] && [ -f /usr/include/libxml2/libxml/parser.h ] || bash tools/setup.sh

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
# The one 64-bit fixture, with the x86-64 compiler: a DLL the 32-bit tool must refuse.
cmake -S tests/wine/fixtures/x86-64 -B "$win/fixtures/x86-64" \
  --toolchain "$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$win/fixtures/x86-64" -j "$jobs" >/dev/null
rm -f "$win"/package/*.zip
(cd "$win" && cpack -G ZIP >/dev/null)
package=$(ls "$win"/package/*.zip)

echo "-- native reference build ($native)"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON -DLC_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" >/dev/null

runner=build/windows-runner
echo "-- runner of the Wine cases ($runner)"
cmake -S tests/wine/runner -B "$runner" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$runner" -j "$jobs" >/dev/null

# A quiet Wine of our own: a fresh prefix for each word size, no display, no crash debugger,
# no Mono or Gecko installs, and one wineserver kept alive for all the runs in a prefix.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

# new_prefix DIR ARCH: makes DIR a fresh prefix of ARCH (win32 or win64) and the current one.
new_prefix() {
  [ -n "${WINEPREFIX:-}" ] && { wineserver -k 2>/dev/null || true; }
  export WINEPREFIX=$root/$1 WINEARCH=$2
  # A server left over from an interrupted run would hold on to the old prefix.
  [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; }
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  echo "-- wine prefix ($WINEPREFIX, $WINEARCH)"
  wineboot -i >/dev/null 2>&1
}

status=0
package_arg=(--package "$package")
# run_cases VERSION...: every case once per Windows version the prefix pretends to be.
run_cases() {
  for version in "$@"; do
    "$runner/wine_tests" --native "$native" --windows "$win" \
      --fixtures "$win/fixtures" --sessions tests/e2e/sessions \
      --work "$win/wine-tests/$WINEARCH-$version" --windows-version "$version" \
      "${package_arg[@]}" || status=1
    package_arg=()
  done
}

# 32-bit Windows: XP and 7 (where the bench PCs with parallel ports are), Vista and 10. Wine has
# every function on every version, so what XP lacks is checked on the files (the package check,
# run once), not by these runs.
new_prefix "$win/wine-prefix" win32
run_cases win7 winxp vista win10
# 64-bit Windows, where the tool runs as a 32-bit program and its system folder is SysWOW64.
new_prefix "$win/wine-prefix64" win64
run_cases win7 win10

[ $status -eq 0 ] || { echo "windows suite: FAILED"; exit 1; }
echo "windows suite: $(($(date +%s) - started)) s"
