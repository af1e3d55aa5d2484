#!/usr/bin/env bash
# lc75824-decode against sigrok-cli's SPI decoder on the same captures of the tool's sessions on
# the virtual chip:
#   1. a long session at a fixed step of 1 µs per write: its VCD (value changes per second)
#      and the .sr session sigrok-cli makes of it at 1 GHz (samples per second);
#   2. a session in real time lasting BENCH_MINUTES minutes (default 10: one command a minute,
#      as an operator would type them), whose VCD spans that time in nanoseconds: libsigrok's
#      VCD input turns every nanosecond into a sample. sigrok-cli runs on it with the input
#      option compress (idle periods shortened), and without it on the first second only, from
#      which the time for the whole span is extrapolated (a full run would take hours).
# Usage: bash bench/decode-sigrok.sh [build-dir]   (default build/bench-decode, built here in Release)
# Takes about BENCH_MINUTES minutes plus a few more.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench-decode}
minutes=${BENCH_MINUTES:-10}
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is needed (bash tools/setup.sh)" >&2; exit 1; }
if [ $# -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null 2>&1
fi
tool=$build/bin/lc75824-test
decode=$build/bin/lc75824-decode
work=$build/bench-decode-work
rm -rf "$work"
mkdir -p "$work"
spi=(-P spi:clk=CL:mosi=DI:cs=CE:cs_polarity=active-high:bitorder=lsb-first:wordsize=8 -A spi=mosi-data)

# seconds COMMAND...: runs COMMAND with its output discarded, prints the seconds it took.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}
per_second() { echo "$1 $2" | awk '{ if ($2 > 0) printf "%.3g", $1 / $2; else print "-" }'; }
# value_changes VCD: the value changes after the definitions (scalars and reals).
value_changes() { sed '1,/\$enddefinitions/d' "$1" | grep -c '^[01rR]' || true; }
last_stamp() { grep '^#' "$1" | tail -n 1 | tr -d '#'; }

echo "== fixed step: 2000 commands (byte 1 = 0..255 again and again), 1 µs per write"
session=$(for i in $(seq 2000); do printf '5\n1\n%d\n' $((i % 256)); done; printf '200\n')
printf '%s' "$session" | VCHIP_VCD="$work/step.vcd" VCHIP_VCD_STEP=1000 "$tool" >/dev/null
sigrok-cli -i "$work/step.vcd" -o "$work/step.sr"
changes=$(value_changes "$work/step.vcd")
samples=$(last_stamp "$work/step.vcd")
t_vcd=$(seconds "$decode" "$work/step.vcd")
t_sr=$(seconds "$decode" "$work/step.sr")
s_vcd=$(seconds sigrok-cli -i "$work/step.vcd" "${spi[@]}")
s_sr=$(seconds sigrok-cli -i "$work/step.sr" "${spi[@]}")
printf '%-34s %12s %10s %14s\n' capture size seconds "per second"
printf '%-34s %12s %10s %14s\n' "VCD, lc75824-decode" "$changes ch" "$t_vcd" "$(per_second "$changes" "$t_vcd") ch/s"
printf '%-34s %12s %10s %14s\n' "VCD, sigrok-cli SPI" "$changes ch" "$s_vcd" "$(per_second "$changes" "$s_vcd") ch/s"
printf '%-34s %12s %10s %14s\n' ".sr, lc75824-decode" "$samples sa" "$t_sr" "$(per_second "$samples" "$t_sr") sa/s"
printf '%-34s %12s %10s %14s\n' ".sr, sigrok-cli SPI" "$samples sa" "$s_sr" "$(per_second "$samples" "$s_sr") sa/s"

echo "== real time: $minutes commands, one a minute (the run takes $minutes minutes)"
{
  for i in $(seq "$minutes"); do
    sleep 60
    printf '5\n1\n%d\n' "$i"
  done
  printf '200\n'
} | VCHIP_VCD="$work/real.vcd" "$tool" >/dev/null
changes=$(value_changes "$work/real.vcd")
span=$(last_stamp "$work/real.vcd")
t_vcd=$(seconds "$decode" "$work/real.vcd")
echo "VCD: $changes value changes over $span ns"
printf '%-44s %10s\n' run seconds
printf '%-44s %10s\n' "lc75824-decode" "$t_vcd"
for compress in 10000 1000; do
  printf '%-44s %10s\n' "sigrok-cli SPI, -I vcd:compress=$compress" \
    "$(seconds sigrok-cli -I "vcd:compress=$compress" -i "$work/real.vcd" "${spi[@]}")"
done
# The first second of the span, as the whole file is read without compress.
awk '/^#/ { if (substr($0, 2) + 0 > 1000000000) { print "#1000000001"; exit } } { print }' \
  "$work/real.vcd" >"$work/first-second.vcd"
t_first=$(seconds sigrok-cli -I vcd -i "$work/first-second.vcd" "${spi[@]}")
printf '%-44s %10s\n' "sigrok-cli SPI, first second, no compress" "$t_first"
echo "$span $t_first" | awk '{printf "%-44s %10.0f (extrapolated: %.3g samples/s)\n", "sigrok-cli SPI, whole span, no compress", $1 / 1e9 * $2, 1e9 / $2}'
# The decodes agree: the same transfers from lc75824-decode and (with compress) sigrok-cli.
"$decode" "$work/real.vcd" 2>/dev/null | grep -c ': latched$' | xargs echo "lc75824-decode: latched transfers:"
sigrok-cli -I vcd:compress=10000 -i "$work/real.vcd" "${spi[@]}" | wc -l |
  awk '{print "sigrok-cli: bytes decoded:", $1, "(" $1 / 8 " transfers)"}'
