#!/usr/bin/env bash
# Counts the system calls the tool makes on its standard output against the entries it reads
# (the words of the session's input; buffering aims at one write per entry), with the
# output on a pipe and on a terminal, for a few scripted sessions on the virtual port.
# Usage: bash bench/output-calls.sh [build-dir]   (default build/bench, built here in Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 1; }
command -v script >/dev/null || { echo "script is needed (bsdutils)" >&2; exit 1; }
if [ $# -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
tool=$build/bin/lc75824-test
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-24s %-8s %8s %8s %8s\n' session output entries writes bytes
for session in tests/e2e/sessions/{end_at_first_menu,zone3_segment,fixed_ports,fixed_ports_twice}.in; do
  name=$(basename "$session" .in)
  for mode in pipe terminal; do
    trace=$tmp/$name.$mode.trace
    if [ $mode = pipe ]; then
      strace -o "$trace" -e trace=read,write "$tool" <"$session" 2>/dev/null | cat >/dev/null || true
    else
      # script gives the tool a terminal as its standard output.
      script -qec "strace -o '$trace' -e trace=read,write '$tool' <'$session' 2>/dev/null" /dev/null >/dev/null || true
    fi
    entries=$(wc -w <"$session")
    writes=$(grep -c '^write(1,' "$trace" || true)
    bytes=$(grep '^write(1,' "$trace" | sed 's/.*= //' | awk '{s += $1} END {print s + 0}')
    printf '%-24s %-8s %8d %8d %8d\n' "$name" "$mode" "$entries" "$writes" "$bytes"
  done
done
