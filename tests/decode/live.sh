# Live capture, tested with libsigrok's demo driver: no analyser hardware is needed or used, so
# this checks the path from a libsigrok device to the transfer log, not any real analyser.
# The demo's "incremental" pattern counts on D0..D7, so with CE on D2, CL on D1 and DI on D0
# the log of a given number of samples is always the same; Ctrl+C ends a capture cleanly.
. "$(dirname "$0")/lib.sh"
echo "live capture: libsigrok's demo driver stands in for an analyser"

lines=(--ce D2 --cl D1 --di D0)
run_decode count --driver demo:pattern=incremental --samples 64 --samplerate 1M "${lines[@]}"
expect_status count 1
same_file "$expected/demo-incremental.log" "$work/count.out"
head -n 1 "$work/count.err" | grep -qx 'lc75824-decode: driver demo: 64 samples at 1 MHz: 8 transfers, 0 latched, anomalies: address not 0x41 (8), DI changed while CL high (8), CE changed while CL high (8), CE still high at release (1)' ||
  fail "summary: $(cat "$work/count.err")"

# A duration: at least that long, and what came in is decoded to its end.
run_decode timed --driver demo:pattern=incremental --duration 0.2 --samplerate 100k "${lines[@]}"
expect_status timed 1
tail -n 1 "$work/timed.out" | grep -q '^end after [0-9]* samples: ' || fail "timed: no summary"

# Ctrl+C: the capture stops, the log and summary are complete. Its panel is there while it runs
# (a file's is written only at its end).
"$decode" --driver demo:pattern=incremental "${lines[@]}" --text "$work/int.panel" \
  >"$work/int.out" 2>"$work/int.err" &
pid=$!
# Once transfers are logged the capture runs (and Ctrl+C is taken); on a slow machine that may
# take a while.
for _ in $(seq 200); do
  [ -s "$work/int.out" ] && break
  sleep 0.05
done
[ -s "$work/int.panel" ] || fail "live: no panel while the capture runs"
kill -INT "$pid"
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "the capture did not end within 10 s of Ctrl+C"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "after Ctrl+C: exit status $status: $(cat "$work/int.err")"
tail -n 1 "$work/int.out" | grep -q '^end after [0-9]* samples: [0-9]* transfers' || fail "after Ctrl+C: no summary"
grep -q '^lc75824-decode: driver demo: [0-9]* samples at 200 kHz: ' "$work/int.err" ||
  fail "after Ctrl+C: $(cat "$work/int.err")"

# What cannot be captured.
run_decode nosuch --driver nosuch
expect_status nosuch 2
grep -qx 'lc75824-decode: driver nosuch: libsigrok has no such driver' "$work/nosuch.err" ||
  fail "unknown driver: $(cat "$work/nosuch.err")"
run_decode setting --driver demo:frobnicate=1
expect_status setting 2
grep -qx 'lc75824-decode: driver demo: libsigrok has no setting "frobnicate"' "$work/setting.err" ||
  fail "unknown setting: $(cat "$work/setting.err")"
run_decode file --driver demo "$work/count.out"
expect_status file 2
echo "demo device decoded live"
