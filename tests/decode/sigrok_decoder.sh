# The protocol decoder lc75824 for sigrok, run by sigrok-cli: on the waveform of a session its
# "transfers" row is the virtual chip's transfer log line by line (without the positions); on
# hand-made captures with every anomaly it says what lc75824-decode says, in the same words;
# its other rows carry the fields; and installed with the project it is found through
# SIGROKDECODE_DIR.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

# transfers CAPTURE: the decoder's transfer annotations, as log lines without positions.
transfers() {
  SIGROKDECODE_DIR=$decoders sigrok-cli -i "$1" -P lc75824 -A lc75824=transfers 2>"$work/sigrok.err" |
    sed 's/^lc75824-1: //' || fail "sigrok-cli: $(cat "$work/sigrok.err")"
  [ ! -s "$work/sigrok.err" ] || fail "sigrok-cli said: $(cat "$work/sigrok.err")"
}

# log_lines < LOG: the transfer lines of a log, as the decoder shows them.
log_lines() {
  grep '^transfer ' | sed -E 's/^(transfer [0-9]+), writes [0-9]+-[0-9]+:/\1:/'
}

session='3\n12\n5\n200\n4\n1\n5\n5\n129\n4\n3\n5\n6\n15\n2\n200\n'
run_tool "$session" VCHIP_VCD="$work/step.vcd" VCHIP_VCD_STEP=1000 VCHIP_TRANSFERS="$work/chip.log"
log_lines <"$work/chip.log" >"$work/chip.lines"
transfers "$work/step.vcd" >"$work/step.lines"
same_file "$work/chip.lines" "$work/step.lines"
run_tool "$session" VCHIP_VCD="$work/real.vcd" VCHIP_TRANSFERS="$work/real-chip.log"
log_lines <"$work/real-chip.log" >"$work/real-chip.lines"
transfers "$work/real.vcd" >"$work/real.lines"
same_file "$work/real-chip.lines" "$work/real.lines"

# Every anomaly a transfer line can carry, a clock glitch, and the chip model's own verdict.
for scenario in anomalies glitch; do
  "$make_capture" "$scenario" --vcd "$work/$scenario.vcd"
  run_decode "$scenario" "$work/$scenario.vcd"
  expect_status "$scenario" 1
  log_lines <"$work/$scenario.out" >"$work/$scenario.model"
  transfers "$work/$scenario.vcd" >"$work/$scenario.lines"
  same_file "$work/$scenario.model" "$work/$scenario.lines"
done
grep -c '; ' "$work/anomalies.lines" | grep -qx 7 || fail "not 7 transfers with anomalies"

# The fields of the first transfer after the start-up: configuration with 12 ports.
SIGROKDECODE_DIR=$decoders sigrok-cli -i "$work/step.vcd" -P lc75824 \
  -A lc75824=address:fields:control-fields 2>"$work/sigrok.err" | sed 's/^lc75824-1: //' |
  sed -n '17,36p' >"$work/fields"
cat >"$work/fields.expected" <<'ROWS'
address 0x41
D1-D8: 00
D9-D16: 00
D17-D24: 00
D25-D32: 00
D33-D40: 00
D41-D48: 00
D49-D52: 0
fixed 0
control 0x38
bit 0 0
port count 12
bit 5 1
second flag 0
osc stop 0
DD 0
address 0x41
D1-D8: 05
D9-D16: 00
D17-D24: 00
ROWS
same_file "$work/fields.expected" "$work/fields"

# Installed with the project, under share/lc75824-test/sigrokdecode.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
SIGROKDECODE_DIR=$work/prefix/share/lc75824-test/sigrokdecode sigrok-cli -L >"$work/list" 2>&1
grep -Eq '^  lc75824 +LC75824 LCD driver$' "$work/list" ||
  fail "installed decoder not listed by sigrok-cli -L"
[ -z "$(find "$work/prefix" -name __pycache__)" ] || fail "byte code installed"
echo "sigrok decoder lc75824 agrees with the virtual chip and lc75824-decode"
