# One session of the tool on the virtual chip, captured every way the virtual chip and sigrok-cli
# can: the access log, a qemu-style port trace, the waveform at a fixed step and in real time,
# and the waveforms converted by sigrok-cli into .sr sessions, CSV and back into VCD. Each
# decodes to the transfer log the virtual chip wrote itself; JSON and the text panel say the same.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

# Start-up | 3: 12 ports, values 5 and 200 | 4: zone 1, 5: byte 5 = 129 | 4: zone 3,
# 5: byte 6 = 15 (a frame starting with DI high after DD 3) | 2: oscillator stop | 200.
session='3\n12\n5\n200\n4\n1\n5\n5\n129\n4\n3\n5\n6\n15\n2\n200\n'
run_tool "$session" VCHIP_VCD="$work/step.vcd" VCHIP_VCD_STEP=1000 VCHIP_LOG="$work/access.log" \
  VCHIP_TRANSFERS="$work/chip.log" VCHIP_PANEL_TEXT="$work/chip.panel" VCHIP_PANEL="$work/chip.svg"
[ "$(grep -c ': latched$' "$work/chip.log")" -eq 8 ] || fail "the session made no 8 latches"

# Port traces number writes as the virtual chip does: the same log, byte for byte.
run_decode access --text "$work/access.panel" --svg "$work/access.svg" "$work/access.log"
expect_status access 0
same_file "$work/chip.log" "$work/access.out"
same_file "$work/chip.panel" "$work/access.panel"
same_file "$work/chip.svg" "$work/access.svg"

# The same accesses as qemu traces its parallel port (register offsets from 0x378).
awk '$2 ~ /^0x037[89a]$/ {
       offset = index("89a", substr($2, 6, 1)) - 1; value = substr($3, 5, 2)
       if ($1 == "out") printf "1234@1797930436.%06d:parallel_ioport_write write [SW] addr 0x%02x val 0x%s\n", NR, offset, value
       else printf "parallel_ioport_read read [SW] addr 0x%02x val 0x%s\n", offset, value
     }' "$work/access.log" >"$work/qemu.trace"
run_decode qemu "$work/qemu.trace"
expect_status qemu 0
same_file "$work/chip.log" "$work/qemu.out"

# Waveform and its conversions: positions are nanoseconds (1 GHz samples), write n at n µs.
scaled 1000 <"$work/chip.log" >"$work/chip.scaled"
sigrok-cli -i "$work/step.vcd" -o "$work/step.sr"
sigrok-cli -i "$work/step.vcd" -O csv -o "$work/step.csv"
# And back from .sr to VCD, as PulseView exports it (libsigrok's VCD output).
sigrok-cli -i "$work/step.sr" -O vcd -o "$work/exported.vcd"
for capture in step.vcd step.sr step.csv exported.vcd; do
  run_decode "$capture" "$work/$capture"
  expect_status "$capture" 0
  same_file "$work/chip.scaled" "$work/$capture.out"
done

# The .sr as CSV in each form sigrok-cli and PulseView write: the same log, timed where the file
# tells the rate (a Samplerate comment or a time column in nanoseconds). Without comments or
# captions the channels are known by number only.
# name | sigrok-cli's CSV options | lc75824-decode's options | the summary's extent
by_number='--ce 0 --cl 1 --di 2'
csv_forms=(
  "defaults||-|1757000 samples at 1 GHz"
  "label=channel|:label=channel|-|1757000 samples at 1 GHz"
  "label=off|:label=off|-|1757000 samples at 1 GHz"
  "header=false|:header=false|$by_number|1757000 samples, no sample rate"
  "header=false,label=off|:header=false:label=off|$by_number|1757000 samples, no sample rate"
  "time=true|:time=true|-|1757000 samples at 1 GHz"
  "time=true,label=channel|:time=true:label=channel|-|1757000 samples at 1 GHz"
  "time=true,header=false|:time=true:header=false|$by_number|1757000 samples at 1 GHz"
)
for form in "${csv_forms[@]}"; do
  IFS='|' read -r name output options extent <<<"$form"
  sigrok-cli -i "$work/step.sr" -O "csv$output" -o "$work/$name.csv"
  [ "$options" = - ] && options=
  # shellcheck disable=SC2086 # the options are words
  run_decode "$name" $options "$work/$name.csv"
  expect_status "$name" 0
  same_file "$work/chip.scaled" "$work/$name.out"
  grep -q "^lc75824-decode: $work/$name.csv: $extent: " "$work/$name.err" ||
    fail "CSV $name: summary $(head -n 1 "$work/$name.err"), not $extent"
done
grep -qx "lc75824-decode: $work/step.sr: 1757000 samples at 1 GHz: 8 transfers, 8 latched, no anomalies" \
  "$work/step.sr.err" || fail "summary of step.sr: $(cat "$work/step.sr.err")"

# --expect: the capture against the virtual chip's own log, positions aside; then against a log
# that expects another byte in transfer 3 and lacks the last transfer, and one it cannot read.
run_decode expect --expect "$work/chip.log" "$work/step.sr"
expect_status expect 0
same_file "$work/chip.scaled" "$work/expect.out"
[ "$(tail -n 1 "$work/expect.err")" = "lc75824-decode: $work/chip.log: all 8 transfers the same" ] ||
  fail "--expect of the same log: $(cat "$work/expect.err")"
sed '3s/display 05 /display 06 /; 8d' "$work/chip.log" >"$work/other.log"
run_decode expect-other --expect "$work/other.log" "$work/step.sr"
expect_status expect-other 1
{
  echo "lc75824-decode: $work/other.log: transfer 3 differs"
  echo "  expected: $(sed -n 3p "$work/other.log")"
  echo "  capture:  $(sed -n 3p "$work/chip.scaled")"
  echo "lc75824-decode: $work/other.log: 7 transfers expected, 8 in the capture, 2 the same before the first difference"
} >"$work/expect-other.wanted"
tail -n 4 "$work/expect-other.err" >"$work/expect-other.said"
same_file "$work/expect-other.wanted" "$work/expect-other.said"
run_decode expect-none --expect "$work/none.log" "$work/step.sr"
expect_status expect-none 2
echo "lc75824-decode: --expect $work/none.log: No such file or directory" >"$work/expect-none.wanted"
same_file "$work/expect-none.wanted" "$work/expect-none.err"

# The JSON objects carry what the log lines say.
run_decode json --json - "$work/step.sr"
expect_status json 0
"$json_check" transfers "$work/json.out" "$work/chip.scaled" 8 || fail "JSON records of step.sr"

# Real time: the waveform's stamps are the tool's own pace, so only the positions differ.
run_tool "$session" VCHIP_VCD="$work/real.vcd" VCHIP_TRANSFERS="$work/real-chip.log"
unnumbered <"$work/real-chip.log" >"$work/real-chip.unnumbered"
sigrok-cli -i "$work/real.vcd" -o "$work/real.sr"
for capture in real.vcd real.sr; do
  run_decode "$capture" "$work/$capture"
  expect_status "$capture" 0
  unnumbered <"$work/$capture.out" >"$work/$capture.unnumbered"
  same_file "$work/real-chip.unnumbered" "$work/$capture.unnumbered"
done
# Both readers see the same instants: VCD stamps and .sr sample numbers agree.
same_file "$work/real.vcd.out" "$work/real.sr.out"
echo "access log, qemu trace, VCD, .sr and CSV decoded as the virtual chip logged"
