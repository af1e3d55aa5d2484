#!/usr/bin/env bash
# A minute of fuzzing the console's whole input path (tests/fuzz): libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with tests/fuzz/corpus and the
# end-to-end sessions. Beside it, on another core, the decoder's readers (tests/fuzz/decode)
# share the same minute, one after the other, each seeded with its corpus. Fails on a failed
# check of either harness, a crash, a sanitizer report, a leak, an input that runs longer than
# 10 s, or a run that does not end on time. Runs alone too, on a fresh clone (it installs what
# is missing). LC_FUZZ_SECONDS sets another length.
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
targets=(lc75824-fuzz)
decoder=$(sed -n 's/^LC_DECODE:BOOL=//p' "$dir/CMakeCache.txt")
[ "$decoder" = ON ] && targets+=(lc75824-decode-fuzz)
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" >/dev/null

# The decoder's readers, one after the other in the same time, each in a folder of its own.
decode_readers=(vcd access-log qemu-trace csv csv-preamble channels)
decode_fuzz() {
  local share=$((seconds / ${#decode_readers[@]}))
  [ "$share" -ge 2 ] || share=2
  local reader
  for reader in "${decode_readers[@]}"; do
    local run=$work/decode/$reader
    mkdir -p "$run/corpus" "$run/artifacts"
    local status=0
    LC_FUZZ_READER=$reader timeout --kill-after=10 $((share + 60)) "$dir/tests/lc75824-decode-fuzz" \
      -max_total_time="$share" -max_len=4096 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$run/artifacts/" "$run/corpus" "tests/fuzz/decode/corpus/$reader" \
      >"$run/log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
    if [ "$status" -ne 0 ] || [ -n "$(ls "$run/artifacts")" ] || [ -z "$runs" ] || [ "$runs" -lt 100 ]; then
      tail -n 40 "$run/log"
      echo "fuzz: decoder reader $reader FAILED (status $status, ${runs:-no} inputs, kept in $run/artifacts)"
      return 1
    fi
    echo "fuzz: decoder reader $reader: $runs inputs in $share s, no failure"
  done
}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
echo "-- fuzzing for $seconds s"
decode_status=0
decode_pid=
if [ "$decoder" = ON ]; then
  decode_fuzz >"$work/decode.log" 2>&1 &
  decode_pid=$!
fi
status=0
timeout --kill-after=10 $((seconds + 120)) "$dir/tests/lc75824-fuzz" \
  -max_total_time="$seconds" -max_len=1024 -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
  -dict=tests/fuzz/entries.dict -artifact_prefix="$work/artifacts/" \
  "$work/corpus" tests/fuzz/corpus tests/e2e/sessions >"$work/log" 2>&1 || status=$?

[ -z "$decode_pid" ] || wait "$decode_pid" || decode_status=$?
[ -z "$decode_pid" ] || cat "$work/decode.log"
[ "$decode_status" -eq 0 ] || exit 1

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
artifacts=$(find "$work/artifacts" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$artifacts" -ne 0 ] || [ -z "$runs" ] || [ "$runs" -lt 1000 ]; then
  tail -n 60 "$work/log"
  echo "fuzz: FAILED (status $status, ${runs:-no} inputs, $artifacts inputs kept in $work/artifacts)"
  exit 1
fi
echo "fuzz: $runs inputs in $seconds s, no failure ($(ls "$work/corpus" | wc -l) new corpus inputs)"
