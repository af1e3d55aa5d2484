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

# No line named, and the demo's channels are D0..D7: the lines are looked for among them while
# the capture runs, and its counting pattern decodes as no transfer under any assignment.
run_decode found --driver demo:pattern=incremental --samples 100000 --samplerate 1M
expect_status found 2
[ ! -s "$work/found.out" ] || fail "lines not found, yet a log: $(head -n 3 "$work/found.out")"
grep -q '^lc75824-decode: driver demo: lines not found: no assignment of CE, CL and DI to the 8 channels that change (of 8) decodes a transfer without anomalies; nearest: CE channel .*: check the probes, or give the lines with --lines$' "$work/found.err" ||
  fail "live lines not found: $(cat "$work/found.err")"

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

# Probes on channels that carry no CE: no transfer, said, status 1. In 64 samples D7 stays low,
# D1 changes every other sample, D0 every sample.
run_decode other --driver demo:pattern=incremental --samples 64 --samplerate 1M --ce D7 --cl D1 --di D0
expect_status other 1
grep -qx 'lc75824-decode: driver demo: no transfer: CE never rose; CL changed 31 times; DI changed 63 times' "$work/other.err" &&
  grep -qx "lc75824-decode: driver demo: check the channels (CE on channel 7 (D7), CL on channel 1 (D1), DI on channel 0 (D0): --ce, --cl, --di), the trigger (the capture must run while the tool sends: see --run) and the probes' ground" "$work/other.err" ||
  fail "CE on a channel that never rises: $(cat "$work/other.err")"

# --run: the command starts once samples have come (it writes the count the decoder gives it),
# the capture stops a margin after it ends, and the status is the decode's (1: the demo's
# pattern is no chip's traffic).
live=(--driver demo:pattern=incremental --samplerate 100k "${lines[@]}")
run_decode run "${live[@]}" --after 0.2 --run "printf %s \"\$LC75824_DECODE_SAMPLES\" >'$work/samples'"
expect_status run 1
[ "$(cat "$work/samples")" -gt 0 ] 2>/dev/null || fail "--run: the command started after '$(cat "$work/samples")' samples"
told=$(sed -nE 's/^lc75824-decode: driver demo: the command started after ([0-9]+) samples \([0-9.]+ s\) and ended after ([0-9]+) \([0-9.]+ s\) with exit status 0; the capture stopped after ([0-9]+) samples \([0-9.]+ s\)$/\1 \2 \3/p' "$work/run.err")
read -r started ended stopped <<<"$told" || fail "--run: no account of the command: $(cat "$work/run.err")"
[ "$started" = "$(cat "$work/samples")" ] && [ "$ended" -ge "$started" ] && [ "$stopped" -gt "$ended" ] ||
  fail "--run: started $started (the command was given $(cat "$work/samples")), ended $ended, stopped $stopped"
tail -n 1 "$work/run.out" | grep -q "^end after $stopped samples: " || fail "--run: the log ends $(tail -n 1 "$work/run.out")"
# What the command prints goes to standard error, never into the transfer log.
run_decode run-echo "${live[@]}" --after 0 --run "echo from-the-command"
grep -qx from-the-command "$work/run-echo.err" && ! grep -q from-the-command "$work/run-echo.out" ||
  fail "--run: the command's output is not on standard error alone: $(cat "$work/run-echo.out")"
# A failing command, one killed, and one that outlasts the capture: status 2, each said.
# name | command | more options | the line said
runs=(
  "failing|exit 3||lc75824-decode: driver demo: the command failed (exit status 3)"
  "killed|kill -TERM \$\$||lc75824-decode: driver demo: the command failed (killed by signal 15 (Terminated))"
  "outlasting|sleep 1|--duration 0.2|lc75824-decode: driver demo: the capture stopped before the command ended: give a longer --duration or more --samples, or neither"
)
for entry in "${runs[@]}"; do
  IFS='|' read -r name command more line <<<"$entry"
  # shellcheck disable=SC2086
  run_decode "$name" "${live[@]}" --after 0 $more --run "$command"
  expect_status "$name" 2
  grep -qxF "$line" "$work/$name.err" || fail "--run, $name command: $(cat "$work/$name.err")"
  tail -n 1 "$work/$name.out" | grep -q '^end after [0-9]* samples: ' || fail "--run, $name command: no log"
done
run_decode run-file --run true "$work/count.out"
expect_status run-file 2
# No capture: the command is not run.
run_decode run-nosuch --driver nosuch --run "touch '$work/ran'"
expect_status run-nosuch 2
[ ! -e "$work/ran" ] && grep -qx 'lc75824-decode: driver nosuch: no capture: the command was not run' "$work/run-nosuch.err" ||
  fail "--run without a capture: $(cat "$work/run-nosuch.err")"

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
