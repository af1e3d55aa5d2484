# Injected timing faults in a hand-made waveform: a narrow clock pulse, a short DI set-up, CE
# close to the clock at both ends. Without limits they are only reported (status 0); with
# --min-ns each breach is reported with its transfer (status 1); at a coarser sample rate the
# figures come with that resolution.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

"$make_capture" timing --vcd "$work/timing.vcd"
run_decode plain "$work/timing.vcd"
expect_status plain 0
# Without limits: no timing lines, and the end line names no breaches.
grep -v ', timing:' "$expected/timing-limits.log" | sed 's/; timing below the limits: [^;]*//' >"$work/plain.expected"
same_file "$work/plain.expected" "$work/plain.out"
cat >"$work/plain.err.expected" <<EOF2
lc75824-decode: $work/timing.vcd: time stamps up to 754020 (1 ns each): 4 transfers, 4 latched, no anomalies
lc75824-decode: narrowest timing (resolution 1 ns): cl-high 15 ns (transfer 4, at 753005), cl-low 1030 ns (transfer 4, at 563990), di-setup 20 ns (transfer 4, at 563990), di-hold 1040 ns (transfer 2, at 254160), ce-setup 30 ns (transfer 4, at 563990), ce-hold 30 ns (transfer 4, at 753020)
EOF2
same_file "$work/plain.err.expected" "$work/plain.err"

limits=(--min-ns cl-high=100 --min-ns di-setup=200 --min-ns ce-setup=50 --min-ns ce-hold=50
  --min-ns cl-low=1030 --min-ns=di-hold=1000)
run_decode limits "${limits[@]}" "$work/timing.vcd"
expect_status limits 1
same_file "$expected/timing-limits.log" "$work/limits.out"
# The summary names the breaches, as the status counts them: no chip anomaly, but anomalies.
grep -q ', no chip anomalies; timing below the limits: cl-high (65), di-setup (5), ce-setup (1), ce-hold (1)$' \
  "$work/limits.err" || fail "limits: $(cat "$work/limits.err")"

# The same breaches in the JSON objects: none in transfer 1, the narrow clock of every bit of
# transfer 2, and the four of transfer 4 in the order they are listed on standard error.
run_decode json "${limits[@]}" --json - "$work/timing.vcd"
expect_status json 1
"$json_check" timing-breaches "$work/json.out" || fail "timing breaches in the JSON records"

# A limit exactly met is no breach.
run_decode met --min-ns cl-high=15 --min-ns ce-hold=30 "$work/timing.vcd"
expect_status met 0

# Sampled at 100 MHz the figures are multiples of 10 ns.
sigrok-cli -i "$work/timing.vcd" -I vcd:downsample=10 -o "$work/timing-100MHz.sr"
run_decode coarse "${limits[@]}" "$work/timing-100MHz.sr"
expect_status coarse 1
grep -q '^lc75824-decode: narrowest timing (resolution 10 ns): cl-high 10 ns .*, ce-setup 30 ns' \
  "$work/coarse.err" || fail "coarse: $(cat "$work/coarse.err")"
# JSON's times are the positions' own: half a nanosecond kept in a ps time scale, and a sample
# period that no decimal holds (3 MHz) to the femtosecond, where whole nanoseconds would cut
# both.
cat >"$work/ps.vcd" <<'EOF2'
$timescale 1 ps $end
$scope module top $end
$var wire 1 ! CE $end
$var wire 1 " CL $end
$var wire 1 # DI $end
$upscope $end
$enddefinitions $end
#0
0!
0"
0#
#26011500
1!
#26012000
1"
#26013000
0"
#26014250
0!
#30000000
EOF2
run_decode ps-json --json - "$work/ps.vcd"
expect_status ps-json 1
grep -q '^{"transfer":1,"first":26011500,"last":26014250,"first_ns":26011.5,"last_ns":26014.25,' \
  "$work/ps-json.out" || fail "ps-json: $(cat "$work/ps-json.out")"
# Samples 1 to 4 of a byte each (CE bit 2, CL bit 1).
printf '\0\4\6\4\0\0' >"$work/3MHz.bin"
run_decode rate-json --json - -I binary -r 3M --ce 2 --cl 1 --di 0 "$work/3MHz.bin"
expect_status rate-json 1
grep -q '^{"transfer":1,"first":1,"last":4,"first_ns":333.333333,"last_ns":1333.333333,' \
  "$work/rate-json.out" || fail "rate-json: $(cat "$work/rate-json.out")"

# Raw samples say nothing of their width: the 8 channels of libsigrok's default are said, and
# not when the width is given. The same transfer with its lines on channels 10, 9 and 8 of 16.
width_line="lc75824-decode: $work/16.bin: binary samples taken as 8 channels, one byte each (libsigrok's default); give --format binary:numchannels=N for a capture of another width"
printf '\0\0\0\4\0\6\0\4\0\0\0\0' >"$work/16.bin"
run_decode width-assumed -I binary -r 1M --ce 10 --cl 9 --di 8 "$work/16.bin"
expect_status width-assumed 2
[ "$(head -1 "$work/width-assumed.err")" = "$width_line" ] ||
  fail "width-assumed: $(cat "$work/width-assumed.err")"
run_decode width-given -I binary:numchannels=16 -r 1M --ce 10 --cl 9 --di 8 "$work/16.bin"
expect_status width-given 1
! grep -q 'binary samples taken' "$work/width-given.err" ||
  fail "width-given: $(cat "$work/width-given.err")"
grep -q '1 transfers, 0 latched' "$work/width-given.err" ||
  fail "width-given: $(cat "$work/width-given.err")"
echo "timing measured and limits applied; JSON times exact; binary sample width said"
