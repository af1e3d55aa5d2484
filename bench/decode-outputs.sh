#!/usr/bin/env bash
# What lc75824-decode's outputs cost, and the chip model's share of each change:
#   1. instructions (callgrind) of a decode with no output, with --svg, --text, --json and all
#      three, on the virtual chip's VCD of a session of 2000 commands 5 at a fixed step of 1 µs
#      per write, and on the .sr session sigrok-cli makes of it;
#   2. instructions per change of the decoder's sink, of the chip model and of the timing, from
#      the VCD decode with no output (inclusive, divided by the calls);
#   3. wall time with and without --svg on that VCD (8 MB) and on a VCD of BENCH_BIG_COMMANDS
#      commands (default 26000: about 100 MB), medians of 3 runs.
# Usage: bash bench/decode-outputs.sh [build-dir]   (default build/bench-outputs, built here in
# Release; give another build, an older checkout's say, to measure it on the same captures)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench-outputs}
big_commands=${BENCH_BIG_COMMANDS:-26000}
for tool in sigrok-cli valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (bash tools/setup.sh)" >&2; exit 1; }
done
if [ $# -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
  cmake --build "$build" -j 4 >/dev/null
fi
tool=$build/bin/lc75824-test
decode=$build/bin/lc75824-decode
work=$build/decode-outputs
rm -rf "$work"
mkdir -p "$work"

# session N: N commands 5 (byte 1 = 0..255 again and again), then the end.
session() { for i in $(seq "$1"); do printf '5\n1\n%d\n' $((i % 256)); done; printf '200\n'; }
session 2000 | VCHIP_VCD="$work/step.vcd" VCHIP_VCD_STEP=1000 "$tool" >/dev/null 2>&1
sigrok-cli -i "$work/step.vcd" -o "$work/step.sr"
session "$big_commands" | VCHIP_VCD="$work/big.vcd" VCHIP_VCD_STEP=1000 "$tool" >/dev/null 2>&1

# instructions NAME CAPTURE OPTION...: the decode's instructions; its profile kept as NAME.
instructions() {
  local name=$1 capture=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.callgrind" "$decode" "$@" \
    "$capture" >/dev/null 2>&1 || true
  callgrind_annotate "$work/$name.callgrind" 2>/dev/null |
    awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'
}

outputs=("none|" "--svg|--svg $work/o.svg" "--text|--text $work/o.txt" "--json|--json $work/o.json"
  "all three|--svg $work/o.svg --text $work/o.txt --json $work/o.json")
echo "== instructions of a decode (2000 transfers)"
printf '%-12s %16s %8s %16s %8s\n' outputs "VCD" "extra" ".sr" "extra"
for capture in vcd sr; do
  for entry in "${outputs[@]}"; do
    IFS='|' read -r name options <<<"$entry"
    # shellcheck disable=SC2086
    instructions "$capture-${name// /-}" "$work/step.$capture" $options >"$work/$capture-${name// /-}.count"
  done
done
for entry in "${outputs[@]}"; do
  IFS='|' read -r name options <<<"$entry"
  key=${name// /-}
  v=$(cat "$work/vcd-$key.count") s=$(cat "$work/sr-$key.count")
  v0=$(cat "$work/vcd-none.count") s0=$(cat "$work/sr-none.count")
  printf '%-12s %16s %7.2f%% %16s %7.2f%%\n' "$name" "$v" "$(echo "$v $v0" | awk '{print 100 * ($1 - $2) / $2}')" \
    "$s" "$(echo "$s $s0" | awk '{print 100 * ($1 - $2) / $2}')"
done

echo "== instructions per change, VCD, no output (inclusive)"
callgrind_annotate --inclusive=yes --tree=calling "$work/vcd-none.callgrind" 2>/dev/null | awk '
  /\*  .*capture_decoder::change\(/ { gsub(",", "", $1); sink = $1; inside = 1; next }
  inside && /^ *$/ { inside = 0 }
  inside && />   / {
    n = $0; sub(/.*\(/, "", n); sub(/x\).*/, "", n); gsub(",", "", n)
    v = $1; gsub(",", "", v)
    if ($0 ~ /chip_model_feed\(/) { model = v; calls = n }
    if ($0 ~ /timing_lines\(/) timing = v
  }
  END {
    printf "%-34s %10s\n", "changes", calls
    printf "%-34s %10.1f\n", "the decoder'\''s sink, in all", sink / calls
    printf "%-34s %10.1f\n", "  chip model (chip_model_feed)", model / calls
    printf "%-34s %10.1f\n", "  timing (timing_lines)", timing / calls
  }'

# wall CAPTURE OPTION...: the median of 3 runs' wall seconds.
wall() {
  local times=()
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$decode" "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    times+=("$(echo "$start $end" | awk '{printf "%.3f", $2 - $1}')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
echo "== wall seconds (median of 3)"
printf '%-28s %10s %10s %8s\n' capture none --svg ratio
for capture in step big; do
  size=$(du -m "$work/$capture.vcd" | cut -f1)
  plain=$(wall "$work/$capture.vcd")
  svg=$(wall --svg "$work/o.svg" "$work/$capture.vcd")
  printf '%-28s %10s %10s %8s\n' "VCD, $size MB" "$plain" "$svg" "$(echo "$svg $plain" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }')"
done
