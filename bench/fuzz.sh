#!/usr/bin/env bash
# A long fuzzing campaign on the console's whole input path (tests/fuzz), and its speed.
#
#   bash bench/fuzz.sh [workers] [seconds] [max_len]      (default: 4 workers, 600 s, 1024)
#
# Builds the libFuzzer program into build/fuzz, then runs `workers` fuzzer processes side by
# side on one shared corpus (build/fuzz/campaign/corpus, kept from one campaign to the next and
# seeded with tests/fuzz/corpus and the end-to-end sessions), inputs up to max_len bytes (1024
# is a few hundred entries; longer inputs only slow the campaign down, and tests/fuzz/long,
# replayed by ctest, has the inputs across the console's 4096-byte blocks). Each process is single-threaded,
# so each worker is one core. At the end it prints the inputs run by each worker and in all, the
# inputs per second per core, and whether anything failed: a failed check, a crash, a sanitizer
# report, a leak or an input running longer than 10 s, each kept in build/fuzz/campaign/artifacts
# until the next campaign (replay one with: build/fuzz/tests/lc75824-fuzz <file>). Exit status 1
# when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."

workers=${1:-4}
seconds=${2:-600}
max_len=${3:-1024}
dir=build/fuzz
campaign=$dir/campaign
fuzzer=$dir/tests/lc75824-fuzz

if [ "$workers" -gt "$(nproc)" ]; then
  echo "fuzz bench: $workers workers but only $(nproc) cores" >&2
  exit 2
fi

cmake -S . -B "$dir" -C tests/fuzz/fuzz.cmake >/dev/null
cmake --build "$dir" -j 4 --target lc75824-fuzz >/dev/null

rm -rf "$campaign/artifacts" "$campaign"/worker-*.log
mkdir -p "$campaign/corpus" "$campaign/artifacts"
echo "fuzz bench: $workers workers for $seconds s, inputs up to $max_len bytes, corpus $campaign/corpus" \
  "($(ls "$campaign/corpus" | wc -l) inputs)"

pids=()
for ((w = 1; w <= workers; w++)); do
  timeout --kill-after=10 $((seconds + 300)) "$fuzzer" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
    -dict=tests/fuzz/entries.dict -artifact_prefix="$campaign/artifacts/" \
    "$campaign/corpus" tests/fuzz/corpus tests/e2e/sessions >"$campaign/worker-$w.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done

total=0
for ((w = 1; w <= workers; w++)); do
  log=$campaign/worker-$w.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ -z "$runs" ]; then
    echo "worker $w: no final statistics (see $log)"
    failed=1
    continue
  fi
  echo "worker $w: $runs inputs, $rate inputs/s"
  total=$((total + runs))
done
artifacts=$(find "$campaign/artifacts" -type f | wc -l)
echo "all workers: $total inputs in $seconds s," \
  "$((total / seconds / workers)) inputs/s per core, $((total / seconds)) inputs/s in all"
echo "corpus: $(ls "$campaign/corpus" | wc -l) inputs"
if [ "$failed" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
  echo "FAILED: see $campaign/worker-*.log and $campaign/artifacts"
  grep -h -A3 -E 'fuzz check failed|ERROR:' "$campaign"/worker-*.log | head -40 || true
  exit 1
fi
echo "no crash, hang, failed check or sanitizer report"
