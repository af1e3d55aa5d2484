#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a build with warnings as errors, a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, the format check, and the suites in
# tools/test.d (such as the Windows build under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)

# The builds are the presets of CMakePresets.json, so that `cmake --workflow --preset werror`
# (or sanitize) gives anyone the same build.
run_build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

echo "== warnings build"
run_build werror
echo "== sanitizer build"
run_build sanitize

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

for suite in tools/test.d/*.sh; do
  [ -e "$suite" ] || continue
  echo "== $suite"
  bash "$suite"
done
echo "all tests passed"
