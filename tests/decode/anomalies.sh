# Hand-made captures with faults the tool never makes, as access logs and as waveforms: every
# anomaly of the chip model, a transfer cut by the end of the capture, a one-sample glitch on
# CL. Each is decoded to the log below with exit status 1; waveform and access log agree.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

for scenario in anomalies unfinished glitch; do
  "$make_capture" "$scenario" --vcd "$work/$scenario.vcd" --access "$work/$scenario.log"
  run_decode "$scenario.log" "$work/$scenario.log"
  expect_status "$scenario.log" 1
  same_file "$expected/$scenario.log" "$work/$scenario.log.out"
  # Its waveform: one state per µs, so write n at n µs, that is n × 1000 ns.
  scaled 1000 ns <"$expected/$scenario.log" >"$work/$scenario.scaled"
  run_decode "$scenario.vcd" "$work/$scenario.vcd"
  expect_status "$scenario.vcd" 1
  [ "$scenario" != anomalies ] || same_file "$work/$scenario.scaled" "$work/$scenario.vcd.out"
done

# A transfer open at the end lasts to the end of the capture: the waveform's closing stamp.
grep -q '^transfer 2, ns 245000-306000: address 0x41, 20 bits: not latched; CE still high at release$' \
  "$work/unfinished.vcd.out" || fail "unfinished: $(cat "$work/unfinished.vcd.out")"

# The open transfer's JSON record says so too.
run_decode json --json - "$work/unfinished.log"
expect_status json 1
tail -n 1 "$work/json.out" >"$work/json.last"
echo '{"transfer":2,"first":245,"last":305,"address":65,"address_bits":8,"bits":20,"result":"not latched","anomalies":["CE still high at release"],"timing":[]}' \
  >"$work/json.expected"
same_file "$work/json.expected" "$work/json.last"

# The glitch lasts 1 ns: sampled at 1 GHz it is one sample, and the same bit too many.
sigrok-cli -i "$work/glitch.vcd" -o "$work/glitch.sr"
run_decode glitch.sr "$work/glitch.sr"
expect_status glitch.sr 1
sed -E 's/^(transfer [0-9]+), ns /\1, samples /; s/^(end after [0-9]+) ns:/\1 samples:/' \
  "$work/glitch.vcd.out" >"$work/glitch.vcd.as-samples"
same_file "$work/glitch.vcd.as-samples" "$work/glitch.sr.out"
grep -q '^transfer 2, samples 245000-439001: address 0x41, 65 bits: not latched; bit count not 64$' \
  "$work/glitch.sr.out" || fail "glitch: $(cat "$work/glitch.sr.out")"
grep -q 'cl-high 1 ns (transfer 2, at 336001)' "$work/glitch.sr.err" ||
  fail "glitch width not reported: $(cat "$work/glitch.sr.err")"
echo "anomalies decoded as expected"
