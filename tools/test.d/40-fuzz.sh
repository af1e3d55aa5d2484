#!/usr/bin/env bash
# A minute of fuzzing the console's whole input path (tests/fuzz): libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with tests/fuzz/corpus and the
# end-to-end sessions. Fails on a failed check of the harness, a crash, a sanitizer report, a
# leak, an input that runs longer than 10 s, or a run that does not end on time. Runs alone too,
# on a fresh clone (it installs what is missing). LC_FUZZ_SECONDS sets another length.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null || ! clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a |
  grep -q /; then
  bash tools/setup.sh
fi

seconds=${LC_FUZZ_SECONDS:-60}
dir=build/ci-fuzz
work=$dir/fuzz-run
echo "-- clang build ($dir)"
cmake -S . -B "$dir" -C tests/fuzz/fuzz.cmake >/dev/null
cmake --build "$dir" -j "$(nproc)" --target lc75824-fuzz >/dev/null

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
echo "-- fuzzing for $seconds s"
status=0
timeout --kill-after=10 $((seconds + 120)) "$dir/tests/lc75824-fuzz" \
  -max_total_time="$seconds" -max_len=1024 -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
  -dict=tests/fuzz/entries.dict -artifact_prefix="$work/artifacts/" \
  "$work/corpus" tests/fuzz/corpus tests/e2e/sessions >"$work/log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
artifacts=$(find "$work/artifacts" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ] || [ -z "$runs" ] || [ "$runs" -lt 1000 ]; then
  tail -n 60 "$work/log"
  echo "fuzz: FAILED (status $status, ${runs:-no} inputs, $artifacts inputs kept in $work/artifacts)"
  exit 1
fi
echo "fuzz: $runs inputs in $seconds s, no failure ($(ls "$work/corpus" | wc -l) new corpus inputs)"
