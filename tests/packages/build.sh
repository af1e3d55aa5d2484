#!/usr/bin/env bash
# Builds the Debian packages into BUILD/package (a release build without the tests) and checks
# them (tests/kernel/check-package.sh), for the suites that install them here or boot them in a
# guest; both use build/packages, so the second one finds the build up to date.
#   bash tests/packages/build.sh BUILD
set -euo pipefail
build=$1
jobs=${LC_JOBS:-$(nproc)}
echo "-- build and package ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON -DLC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
bash tests/kernel/check-package.sh "$(ls "$build"/package/lc75824-test_*.deb)" \
  "$(ls "$build"/package/lc75824-decode_*.deb)"
