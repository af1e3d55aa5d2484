#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a build with warnings as errors, a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, the format check, and the suites in
# tools/test.d (such as the Windows build under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)

run_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== warnings build"
run_build build/ci-werror -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON
echo "== sanitizer build"
run_build build/ci-sanitize -DCMAKE_BUILD_TYPE=Debug -DLC_WERROR=ON -DLC_SANITIZE=ON

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

for suite in tools/test.d/*.sh; do
  [ -e "$suite" ] || continue
  echo "== $suite"
  bash "$suite"
done
echo "all tests passed"
