#!/usr/bin/env bash
# A campaign on the decoder's readers (tests/fuzz/decode): a number of inputs for each reader,
# and the speed.
#
#   bash bench/fuzz-decode.sh [inputs] [cores] [readers...]
#       (default: 10000000 inputs per reader, 6 cores, every reader)
#
# Builds the libFuzzer program into build/fuzz, then runs the readers side by side, each in
# its own folder of build/fuzz/decode-campaign (its corpus kept from one campaign to the next,
# seeded with tests/fuzz/decode/corpus/<reader>), inputs up to 4096 bytes. The cores are shared
# out by each reader's speed: the VCD reader, the slowest, gets those the four others leave. A
# reader with several cores runs that many fuzzer processes on its shared corpus, the inputs
# split between them (rounded up, so never fewer in all). A reader named alone gets every core. At the end it prints each reader's inputs, time, inputs per second per
# core and findings (a failed check, a crash, a sanitizer report, a leak or an input running
# longer than 10 s, kept in <reader>/artifacts). Exit status 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

inputs=${1:-10000000}
cores=${2:-6}
shift $(($# < 2 ? $# : 2))
readers=("$@")
[ ${#readers[@]} -gt 0 ] || readers=(vcd access-log qemu-trace csv csv-preamble channels)
if [ "$cores" -lt ${#readers[@]} ] || [ "$cores" -gt "$(nproc)" ]; then
  echo "fuzz-decode bench: $cores cores for ${#readers[@]} readers on $(nproc)" >&2
  exit 2
fi

dir=build/fuzz
campaign=$dir/decode-campaign
cmake -S . -B "$dir" -C tests/fuzz/fuzz.cmake >/dev/null
cmake --build "$dir" -j 4 --target lc75824-decode-fuzz >/dev/null
fuzzer=$PWD/$dir/tests/lc75824-decode-fuzz
seeds=$PWD/tests/fuzz/decode/corpus

start=$(date +%s)
pids=()
for reader in "${readers[@]}"; do
  workers=1
  # The VCD reader, or a reader run alone, takes the cores the others leave.
  if [ "$reader" = vcd ] || [ ${#readers[@]} -eq 1 ]; then
    workers=$((cores - ${#readers[@]} + 1))
  fi
  run=$campaign/$reader
  rm -rf "$run/artifacts" "$run/logs"
  mkdir -p "$run/corpus" "$run/artifacts" "$run/logs"
  for ((w = 1; w <= workers; w++)); do
    (cd "$run/logs" && LC_FUZZ_READER=$reader exec "$fuzzer" -runs=$(((inputs + workers - 1) / workers)) \
      -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=../artifacts/ ../corpus "$seeds/$reader" >"worker-$w.log" 2>&1) &
    pids+=($!)
  done
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
elapsed=$(($(date +%s) - start))

echo "fuzz-decode bench: $elapsed s on $cores cores"
for reader in "${readers[@]}"; do
  run=$campaign/$reader
  total=0
  logs=0
  took=1
  for log in "$run"/logs/worker-*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    s=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    total=$((total + ${n:-0}))
    logs=$((logs + 1))
    [ "${s:-0}" -le "$took" ] || took=$s
  done
  found=$(find "$run/artifacts" -type f | wc -l)
  [ "$found" -eq 0 ] || failed=1
  echo "  $reader: $total inputs in $took s on $logs core(s), $((total / took / logs)) a second per core, $found found"
done
exit "$failed"
