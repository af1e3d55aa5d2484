#!/usr/bin/env bash
# What a data-register write costs on the virtual chip, with every output off and with all of
# them on: system calls per session (strace) and instructions per Out32 call (callgrind).
#   bash portlib/virtual/bench/measure.sh [transfers]
# Builds a release build in build/bench, runs the tool through a session of command 5 sent
# `transfers` times (default 200) after the start-up transfer, and prints a table.
set -euo pipefail
cd "$(dirname "$0")/../../.."
transfers=${1:-200}
for tool in strace valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || bash tools/setup.sh
done

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
work=$build/measure
rm -rf "$work"
mkdir -p "$work"

session=$work/session.in
{
  for i in $(seq 1 "$transfers"); do printf '5\n%d\n%d\n' $((i % 7)) $((i % 256)); done
  printf '200\n'
} >"$session"
writes=$((220 + 219 * transfers))

outputs_on=(VCHIP_LOG="$work/access.log" VCHIP_VCD="$work/waveform.vcd"
  VCHIP_TRANSFERS="$work/transfers.log" VCHIP_PANEL="$work/panel.svg"
  VCHIP_PANEL_TEXT="$work/panel.txt")

# syscalls MODE ENV...: total system calls of one session, tool and library together.
syscalls() {
  local mode=$1
  shift
  rm -f "$work"/*.log "$work"/*.vcd "$work"/panel.*
  env -u VCHIP_LOG -u VCHIP_VCD -u VCHIP_VCD_STEP -u VCHIP_TRANSFERS -u VCHIP_PANEL \
    -u VCHIP_PANEL_TEXT "$@" strace -f -c -o "$work/strace-$mode" \
    "$build/bin/lc75824-test" <"$session" >/dev/null
  awk '$NF == "total" { print $(NF-2) ~ /^[0-9]+$/ ? $(NF-2) : $(NF-1) }' "$work/strace-$mode"
}

# instructions MODE ENV...: instructions inside Out32 over the session (callgrind, inclusive).
instructions() {
  local mode=$1
  shift
  rm -f "$work"/*.log "$work"/*.vcd "$work"/panel.*
  env -u VCHIP_LOG -u VCHIP_VCD -u VCHIP_VCD_STEP -u VCHIP_TRANSFERS -u VCHIP_PANEL \
    -u VCHIP_PANEL_TEXT "$@" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-$mode" \
    "$build/bin/lc75824-test" <"$session" >/dev/null 2>"$work/valgrind-$mode.err"
  callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind-$mode" 2>/dev/null |
    awk '/:Out32 / && !done { gsub(",", "", $1); print $1; done = 1 }'
}

off_calls=$(syscalls off)
on_calls=$(syscalls on "${outputs_on[@]}")
off_ir=$(instructions off)
on_ir=$(instructions on "${outputs_on[@]}")
logged=$(grep -c '^out 0x0378 ' "$work/access.log")
[ "$logged" -eq "$writes" ] || echo "warning: $logged data writes logged, $writes expected" >&2

per() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "session: $((transfers + 1)) transfers, $writes data-register writes"
printf '%-22s %14s %14s %16s\n' "outputs" "system calls" "Out32 instr." "instr. per write"
printf '%-22s %14s %14s %16s\n' "all off" "$off_calls" "$off_ir" "$(per "$off_ir" "$writes")"
printf '%-22s %14s %14s %16s\n' "all on" "$on_calls" "$on_ir" "$(per "$on_ir" "$writes")"
echo "extra system calls with all outputs on: $((on_calls - off_calls))" \
  "($(per $((on_calls - off_calls)) "$writes") per write; the panel is rewritten after each of" \
  "the $((transfers + 1)) latches)"
