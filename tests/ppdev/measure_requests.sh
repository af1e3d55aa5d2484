#!/usr/bin/env bash
# Measures what the hardware port asks of the ppdev driver: driver requests per data-register
# write over a whole session (from the fake driver's record), and the files the library opens
# while it is loaded (from strace). Usage: tests/ppdev/measure_requests.sh [build-dir], by default
# build, the folder the README builds into.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
for needed in bin/lc75824-test bin/hardware/libinpout32.so tests/ppdev/libfake_ppdev.so; do
  [ -e "$build/$needed" ] || {
    echo "$build/$needed is missing: build the tree with its tests first" \
      "(cmake -S . -B build && cmake --build build -j4)" >&2
    exit 1
  }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/proc"

session=$'1\n2\n4\n0\n5\n0\n170\n5\n6\n15\n4\n1\n5\n2\n51\n3\n2\n85\n200\n200\n'
run_on_fake_driver() {
  env LD_PRELOAD="$build/tests/ppdev/libfake_ppdev.so" \
    ASAN_OPTIONS=verify_asan_link_order=0 \
    FAKE_PPDEV_RECORD="$scratch/record" FAKE_PPDEV_PROC="$scratch/proc" \
    LD_LIBRARY_PATH="$build/bin/hardware" "$@"
}

printf '%s' "$session" | run_on_fake_driver "$build/bin/lc75824-test" >"$scratch/out" 2>"$scratch/err"
trace=$(grep -oE '([0-7] ){100,}' "$scratch/out" | tr -cd '0-7' | wc -c)
requests=$(wc -l <"$scratch/record")
writes=$(grep -c '^PPWDATA ' "$scratch/record")
echo "line changes in the trace:        $trace"
echo "PPWDATA requests:                 $writes"
echo "driver requests in all:           $requests ($(grep -v '^PPWDATA ' "$scratch/record" | cut -d' ' -f1 | tr '\n' ' '))"
echo "requests per data write:          $(( (requests - 4) / writes )) (open, claim, release and close aside)"

# On this machine's own /proc and devices (leak checking cannot run under ptrace).
printf '200\n' | env ASAN_OPTIONS=detect_leaks=0 LD_LIBRARY_PATH="$build/bin/hardware" \
  strace -f -qq -e trace=openat,open -o "$scratch/strace" "$build/bin/lc75824-test" \
  >/dev/null 2>&1 || true
echo "kernel base files read at load:   $(grep -c '"/proc/sys/dev/parport/' "$scratch/strace")"
echo "device opens at load:             $(grep -c '"/dev/parport' "$scratch/strace")"
