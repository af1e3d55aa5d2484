#!/usr/bin/env bash
# What finding the lines costs: lc75824-decode with --lines auto (every channel surveyed over the
# capture's start, the assignment searched, the start replayed as the lines found, then the same
# decode) against the same decode with the lines named, on the captures bench/decode.sh makes
# (run it first for the sizes wanted: they are kept under its build). Instructions (callgrind,
# both runs on the same file, so that start-up cancels in the difference), wall time and peak
# memory (/usr/bin/time, median of RUNS runs each), and a check that both runs print the same
# transfer log.
#
#   bash bench/lines-found.sh            every capture of build/bench-decode/decode-captures
# BENCH_CALLGRIND_MAX (default 100M): larger files are timed only. RUNS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build/bench-decode}
decode=$build/bin/lc75824-decode
work=$build/decode-captures
[ -x "$decode" ] && [ -d "$work" ] || {
  echo "no captures: run bash bench/decode.sh SIZE first" >&2
  exit 1
}
callgrind_max=${BENCH_CALLGRIND_MAX:-100000000}
runs=${RUNS:-3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

instructions() {
  env -u LD_LIBRARY_PATH valgrind --tool=callgrind --callgrind-out-file=/dev/null "$decode" "$@" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# timed ARGS...: "seconds peak-KiB", medians of $runs runs.
timed() {
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$decode" "$@" >/dev/null 2>&1 || true
    cat "$scratch/time"
  done | sort -n | awk '{ s[NR] = $1; m[NR] = $2 } END { n = int((NR + 1) / 2); print s[n], m[n] }'
}

echo "| capture | bytes | named Minstr | auto Minstr | more | named s | auto s | named peak MiB | auto peak MiB |"
echo "|---|---|---|---|---|---|---|---|---|"
for file in "$work"/*.vcd "$work"/*.csv "$work"/*.sr; do
  [ -e "$file" ] || continue
  # The simulator's dump carries the lines twice, as wires and as bits of the port's vector:
  # two assignments alike, which the decoder refuses to choose between.
  case $file in */chip-0.vcd | */simulator-*.vcd | */csv-0.csv | */sr-0.sr) continue ;; esac
  "$decode" "$file" >"$scratch/named.log" 2>/dev/null || true
  "$decode" --lines auto "$file" >"$scratch/auto.log" 2>"$scratch/auto.err" || true
  grep -q 'lines found' "$scratch/auto.err" || {
    echo "$file: no lines found: $(head -c 300 "$scratch/auto.err")" >&2
    exit 1
  }
  cmp -s "$scratch/named.log" "$scratch/auto.log" || {
    echo "$file: the logs differ with the lines found" >&2
    exit 1
  }
  size=$(stat -c %s "$file")
  if [ "$size" -le "$callgrind_max" ]; then
    named=$(instructions "$file")
    auto=$(instructions --lines auto "$file")
    instr=$(awk -v a="$named" -v b="$auto" 'BEGIN { printf "%.1f | %.1f | %+.2f%%", a / 1e6, b / 1e6, (b - a) * 100 / a }')
  else
    instr="- | - | -"
  fi
  read -r named_s named_kib <<<"$(timed "$file")"
  read -r auto_s auto_kib <<<"$(timed --lines auto "$file")"
  printf '| %s | %s | %s | %s | %s | %.1f | %.1f |\n' "$(basename "$file")" "$size" "$instr" \
    "$named_s" "$auto_s" "$(awk -v k="$named_kib" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$auto_kib" 'BEGIN { print k / 1024 }')"
done
