#!/usr/bin/env bash
# The Debian packages: built into build/packages, checked (tests/kernel/check-package.sh: files,
# dependencies, copyright, man pages, lintian), then installed on this machine with apt-get, run,
# and removed with dpkg -r (tests/packages/install-remove.sh; needs root or sudo, and leaves a
# machine where either package is already installed alone). Runs alone too, on a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)

for tool in dpkg-shlibdeps lintian groff pkg-config; do
  command -v "$tool" >/dev/null || { bash tools/setup.sh; break; }
done

build=build/packages
bash tests/packages/build.sh "$build"
tool=$(ls "$build"/package/lc75824-test_*.deb)
decode=$(ls "$build"/package/lc75824-decode_*.deb)

echo "-- install, run, remove"
status=0
bash tests/packages/install-remove.sh "$build" "$tool" "$decode" "$build/installed" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || { echo "packages suite: FAILED"; exit 1; }
echo "packages suite: $(($(date +%s) - started)) s"
