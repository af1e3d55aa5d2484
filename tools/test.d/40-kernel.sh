#!/usr/bin/env bash
# The Debian package, checked (tests/kernel/check-package.sh), then installed and run on Debian
# 12's own kernel, booted under emulation with emulated parallel ports (tests/kernel/run_cases.cpp).
# Builds into build/kernel, where the kernel package is cached too. Runs alone as well, on a fresh clone (it installs what is missing):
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

echo "-- build and package ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON -DLC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/package/*.deb)
# The guest's helper and the suite's runner are test programs, outside the package's build. They
# compile while the package is checked, the runner's files side by side: one after the other
# they take some 15 s.
compile=(c++ -std=c++20 -O2 -Wall -Wextra -Werror)
mkdir -p "$build/runner"
"${compile[@]}" tests/kernel/guest_helper.cpp -o "$build/guest_helper" &
pids=($!)
objects=()
for source in tests/kernel/{run_cases,boot,cases,guest_files,initramfs,port_trace,text}.cpp \
  tests/common/process.cpp; do
  name=$(basename "$source" .cpp)
  "${compile[@]}" -c "$source" -o "$build/runner/$name.o" &
  pids+=($!)
  objects+=("$build/runner/$name.o")
done
bash tests/kernel/check-package.sh "$package"
for pid in "${pids[@]}"; do wait "$pid"; done
"${compile[@]}" "${objects[@]}" -o "$build/run_cases"

echo "-- kernel"
kernel=$(bash tests/kernel/fetch-kernel.sh "$build/linux")
echo "   $kernel"
"$build/run_cases" --package "$package" --helper "$build/guest_helper" \
  --decoder "$build/bin/lc75824-decode" \
  --kernel "$kernel" --work "$build/cases" --jobs "$boots" "$@"
echo "kernel suite: $(($(date +%s) - started)) s"
