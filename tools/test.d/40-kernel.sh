#!/usr/bin/env bash
# The Debian package, checked (tests/kernel/check-package.sh), then installed and run on Debian
# 12's own kernel, booted under emulation with emulated parallel ports (tests/kernel/run_cases.cpp).
# Uses the packages in build/packages (tests/packages/build.sh) and keeps the kernel package and
# the cases in build/kernel. Runs alone as well, on a fresh clone (it installs what is missing):
#   bash tools/test.d/40-kernel.sh            every case
#   bash tools/test.d/40-kernel.sh session    only the cases named
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$(date +%s)

if [ "$(uname -m)" != x86_64 ]; then
  echo "SKIPPED: the real-kernel suite boots Debian's amd64 kernel and needs an x86-64 host" \
    "(this one is $(uname -m))"
  exit 0
fi
for tool in qemu-system-x86_64 busybox cpio dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { bash tools/setup.sh; break; }
done

build=build/kernel
jobs=$(nproc)
# One emulated processor is one host thread: a boot per core, one core left to the rest of the
# machine once there are more than two, at most four (the whole set then takes about 35 s).
boots=$((jobs > 2 ? jobs - 1 : jobs))
[ "$boots" -le 4 ] || boots=4

# The packages as the package suite builds them, in the same folder.
packages=build/packages
# The guest's helper and the suite's runner are test programs, outside the package's build: they
# build in one of their own while the packages are built and checked.
runner=build/kernel-runner
cmake -S tests/kernel/runner -B "$runner" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$runner" -j "$jobs" >/dev/null &
building=$!
LC_JOBS=$jobs bash tests/packages/build.sh "$packages"
wait "$building"
package=$(ls "$packages"/package/lc75824-test_*.deb)

echo "-- kernel"
kernel=$(bash tests/kernel/fetch-kernel.sh "$build/linux")
echo "   $kernel"
"$runner/run_cases" --package "$package" --helper "$runner/guest_helper" \
  --decoder "$packages/bin/lc75824-decode" \
  --kernel "$kernel" --work "$build/cases" --jobs "$boots" "$@"
echo "kernel suite: $(($(date +%s) - started)) s"
