#!/usr/bin/env bash
# The tool and its hardware library on Debian 12's own kernel, booted under emulation with
# emulated parallel ports (tests/kernel/run_cases.py). Builds into build/kernel, where the kernel
# package is cached too. Runs alone as well, on a fresh clone (it installs what is missing):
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
for tool in qemu-system-x86_64 busybox cpio python3 apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { bash tools/setup.sh; break; }
done

build=build/kernel
jobs=$(nproc)
# One emulated processor is one host thread; leave a core for the rest of the machine.
boots=$(((jobs - 1) < 4 ? (jobs - 1) : 4))
[ "$boots" -ge 1 ] || boots=1

echo "-- build ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target lc75824-test ppdev_port vchip guest_helper >/dev/null
echo "-- kernel"
kernel=$(bash tests/kernel/fetch-kernel.sh "$build/linux")
echo "   $kernel"
python3 tests/kernel/run_cases.py --build "$build" --kernel "$kernel" --work "$build/cases" \
  --jobs "$boots" "$@"
echo "kernel suite: $(($(date +%s) - started)) s"
