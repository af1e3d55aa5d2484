#!/usr/bin/env bash
# The tool's own cost against a floor program, on the virtual port library with its outputs off:
# the floor (bench/floor.cpp) loads the library the same way, makes the same Out32 calls and
# writes the same bytes to standard output in the same writes, and does nothing else. The
# session is command 5 sent N times (byte index i % 8, value (37 i + 11) % 256, zone 0), so
# every transfer is one entry line of the floor's and three entries of the tool's.
#
# Prints tool, floor and ratio for: instructions per line change outside the port library
# (callgrind), session wall time at 10^2..10^5 transfers with standard output to /dev/null and
# to a pipe (medians, tool and floor run in turn), line changes per second, start-up time, peak
# memory and system calls per transfer; then the virtual chip's own cost per data write with
# every output on.
#
#   bash bench/speed.sh [build-dir]
# Without an argument a release build is made in build/bench-speed. With one, that build's tool
# and port library are measured as they are (an older checkout's build, say); the floor is built
# into it. RUNS (default 9) sets the number of timed runs per figure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
for tool in valgrind callgrind_annotate strace; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (bash tools/setup.sh)" >&2; exit 1; }
done

if [ $# -eq 0 ]; then
  build=build/bench-speed
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
  cmake --build "$build" -j 4 >/dev/null
else
  build=$1
fi
build=$(cd "$build" && pwd)
bin=$build/bin
tool=$bin/lc75824-test
floor=$bin/floor
timed_runs=$bin/timed_runs
[ -x "$tool" ] && [ -e "$bin/libinpout32.so" ] || { echo "no tool and port library in $bin" >&2; exit 1; }

# The floor with the release flags the tool has, and the same loader code and RUNPATH.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
"${cxx:-c++}" -std=c++20 -O3 -DNDEBUG -I. -o "$floor" bench/floor.cpp port/library.cpp \
  platform/loader_posix.cpp -ldl -Wl,-rpath,'$ORIGIN' -Wl,--enable-new-dtags
# The timing runs (bench/timed_runs.cpp).
"${cxx:-c++}" -std=c++20 -O2 -Wall -Wextra -o "$timed_runs" bench/timed_runs.cpp

work=$build/speed
rm -rf "$work"
mkdir -p "$work"
# Only the library next to the programs, and none of the virtual chip's outputs.
clean_env=(env -u LD_LIBRARY_PATH -u VCHIP_LOG -u VCHIP_VCD -u VCHIP_VCD_STEP -u VCHIP_TRANSFERS
  -u VCHIP_PANEL -u VCHIP_PANEL_TEXT)

session() {
  local file=$work/session-$1.in
  [ -e "$file" ] || awk -v n="$1" 'BEGIN {
      for (i = 0; i < n; i++) printf "5\n%d\n%d\n", i % 8, (37 * i + 11) % 256
      print 200 }' >"$file"
  echo "$file"
}
changes() { echo $((220 + 219 * $1)); }

# The floor is only a floor if it writes what the tool writes.
for n in 0 3 100; do
  "${clean_env[@]}" "$tool" <"$(session $n)" >"$work/tool.out" 2>/dev/null
  "${clean_env[@]}" "$floor" $n >"$work/floor.out" 2>/dev/null
  cmp -s "$work/tool.out" "$work/floor.out" ||
    { echo "the floor's output differs from the tool's at $n transfers" >&2; exit 1; }
done

# ir PROGRAM N: instructions of a whole session outside Out32 (callgrind, inclusive cost).
ir() {
  local out=$work/callgrind.out
  if [ "$1" = tool ]; then
    "${clean_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" "$tool" \
      <"$(session "$2")" >/dev/null 2>/dev/null
  else
    "${clean_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" "$floor" "$2" \
      >/dev/null 2>/dev/null
  fi
  callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null | awk '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
    /:Out32 / && !seen { gsub(",", "", $1); out32 = $1; seen = 1 }
    END { print total - out32 }'
}

# syscalls PROGRAM N: system calls of a whole session (strace -c), and the writes among them.
syscalls() {
  local out=$work/strace.out
  if [ "$1" = tool ]; then
    "${clean_env[@]}" strace -f -c -o "$out" "$tool" <"$(session "$2")" >/dev/null 2>&1
  else
    "${clean_env[@]}" strace -f -c -o "$out" "$floor" "$2" >/dev/null 2>&1
  fi
  awk '$NF == "total" { t = $4 }
       $NF == "write" { w = $4 }
       END { print t + 0, w + 0 }' "$out"
}

echo "port library: $bin/libinpout32.so (virtual chip, outputs off)"
echo
printf '%-58s %12s %12s %7s\n' figure tool floor ratio
row() { # row LABEL TOOL FLOOR [DIGITS]
  awk -v l="$1" -v t="$2" -v f="$3" -v d="${4:-1}" 'BEGIN {
    printf "%-58s %12.*f %12.*f %7.2f\n", l, d, t, d, f, (f > 0 ? t / f : 0) }'
}

small=100 large=1000 whole=10000
t_small=$(ir tool $small) t_large=$(ir tool $large) t_whole=$(ir tool $whole)
f_small=$(ir floor $small) f_large=$(ir floor $large) f_whole=$(ir floor $whole)
d=$(($(changes $large) - $(changes $small)))
row "instr. per line change outside Out32 (marginal)" \
  "$(awk -v a="$t_large" -v b="$t_small" -v d=$d 'BEGIN { print (a - b) / d }')" \
  "$(awk -v a="$f_large" -v b="$f_small" -v d=$d 'BEGIN { print (a - b) / d }')"
row "instr. per line change outside Out32 ($whole transfers)" \
  "$(awk -v a="$t_whole" -v c="$(changes $whole)" 'BEGIN { print a / c }')" \
  "$(awk -v a="$f_whole" -v c="$(changes $whole)" 'BEGIN { print a / c }')"

read -r t_sys1 t_wr1 <<<"$(syscalls tool $small)"
read -r t_sys2 t_wr2 <<<"$(syscalls tool $large)"
read -r f_sys1 f_wr1 <<<"$(syscalls floor $small)"
read -r f_sys2 f_wr2 <<<"$(syscalls floor $large)"
per_transfer() { awk -v a="$1" -v b="$2" -v n=$((large - small)) 'BEGIN { print (b - a) / n }'; }
row "system calls per transfer" "$(per_transfer "$t_sys1" "$t_sys2")" \
  "$(per_transfer "$f_sys1" "$f_sys2")" 2
row "writes per transfer" "$(per_transfer "$t_wr1" "$t_wr2")" \
  "$(per_transfer "$f_wr1" "$f_wr2")" 2

# Wall time, user time and peak memory, with tool and floor run in turn so that both see the
# same machine load; medians of RUNS runs (fewer at 10^5 transfers, which take seconds).
for n in 0 100 1000 10000 100000; do session $n >/dev/null; done
"$timed_runs" "$tool" "$floor" "$work" "${RUNS:-9}"

# The virtual chip with every output on, in a session of command 5 where every transfer
# latches (so the panels are rewritten after each): its own cost per data write.
n=200
writes=$(changes $n)
outputs=$work/outputs
mkdir -p "$outputs"
on=(VCHIP_LOG="$outputs/access.log" VCHIP_VCD="$outputs/waveform.vcd" VCHIP_VCD_STEP=1000
  VCHIP_TRANSFERS="$outputs/transfers.log" VCHIP_PANEL="$outputs/panel.svg"
  VCHIP_PANEL_TEXT="$outputs/panel.txt")
rm -f "$outputs"/*
"${clean_env[@]}" "${on[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.on" \
  "$tool" <"$(session $n)" >/dev/null 2>/dev/null
out32_on=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind.on" 2>/dev/null |
  awk '/:Out32 / && !seen { gsub(",", "", $1); print $1; seen = 1 }')
rm -f "$outputs"/*
"${clean_env[@]}" "${on[@]}" strace -f -c -o "$work/strace.on" "$tool" <"$(session $n)" >/dev/null \
  2>&1
calls_on=$(awk '$NF == "total" { print $4 }' "$work/strace.on")
read -r calls_off _ <<<"$(syscalls tool $n)"
echo
echo "virtual chip, every output on (VCHIP_VCD_STEP=1000), $n transfers of command 5, $writes writes"
awk -v i="$out32_on" -v w="$writes" -v on="$calls_on" -v off="$calls_off" -v n=$n 'BEGIN {
  printf "%-58s %12.1f\n", "instructions per data write inside Out32", i / w
  printf "%-58s %12.2f\n", "system calls per transfer for the outputs", (on - off) / (n + 1) }'
