# The protocol decoder lc75824 for sigrok, run by sigrok-cli: on the waveform of a session its
# "transfers" row is the virtual chip's transfer log line by line (without the positions); on
# hand-made captures with every anomaly it says what lc75824-decode says, in the same words;
# each of its other rows, shown on its own, carries the fields of the log's lines; every
# annotation has shorter texts after its long one; inverted lines decode as the chip saw them
# with the decoder's options; a decoder stacked on it gets the log's transfers from its Python
# output; and installed with the project it is found through SIGROKDECODE_DIR.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

# row CAPTURE ROW [OPTIONS]: the long texts of one annotation row of the decoder with OPTIONS
# (invert_ce=yes:...), one a line.
row() {
  SIGROKDECODE_DIR=$decoders sigrok-cli -i "$1" -P "lc75824${3:+:$3}" -A "lc75824=$2" \
    2>"$work/sigrok.err" | sed 's/^lc75824-1: //' || fail "sigrok-cli: $(cat "$work/sigrok.err")"
  [ ! -s "$work/sigrok.err" ] || fail "sigrok-cli said: $(cat "$work/sigrok.err")"
}

# transfers CAPTURE [OPTIONS]: the decoder's transfer annotations, as log lines without positions.
transfers() {
  row "$1" transfers "${2:-}"
}

# texts CAPTURE ROWS: every text of each annotation in ROWS (a:b:...), as sigrok-cli shows them
# when debugging: "START-END lc75824-1: CLASS: "long" ... "short"".
texts() {
  SIGROKDECODE_DIR=$decoders sigrok-cli -l 4 -i "$1" -P lc75824 -A "lc75824=$2" \
    2>"$work/sigrok.err" | grep '^[0-9]' || fail "sigrok-cli: $(tail -3 "$work/sigrok.err")"
}

# log_lines < LOG: the transfer lines of a log, as the decoder shows them.
log_lines() {
  grep '^transfer ' | sed -E 's/^(transfer [0-9]+), writes [0-9]+-[0-9]+:/\1:/'
}

# log_row ROW < LINES: what the decoder's row ROW holds for the transfer lines of a log (as
# log_lines gives them), one annotation a line, read from the lines' own words.
log_row() {
  awk -v row="$1" '
    function hex(text, value, i) {
      for (i = 1; i <= length(text); i++)
        value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      return value
    }
    {
      n = split($0, part, ", ")
      # part[1] "transfer N: address 0xNN[ (only K bits)]", part[2] "64 bits", and for a latch
      # "DD d", "display b0 .. b5 h", "fixed f", "control 0xcc[ (port count p]", "bit 5 x",
      # "second flag x", "osc stop x): latched...".
      address = substr(part[1], index(part[1], "address"))
      if (row == "address" && address !~ /only 0 bits/)
        print address
      latched = $0 ~ /: latched(;|$)/
      if (row == "fields" && latched) {
        split(part[4], display, " ")
        for (b = 0; b < 7; b++)
          printf "D%d-D%d: %s\n", 8 * b + 1, b < 6 ? 8 * b + 8 : 52, display[b + 2]
        print part[5]
        print substr(part[6], 1, 12)
        print part[3]
      }
      if (row == "control-fields" && latched && part[3] == "DD 0") {
        print "bit 0 " hex(substr(part[6], 11, 2)) % 2
        print substr(part[6], index(part[6], "(") + 1)
        print part[7]
        print part[8]
        print substr(part[9], 1, index(part[9], ")") - 1)
      }
      if (row == "anomalies" && index($0, "; ")) {
        kinds = substr($0, index($0, "; ") + 2)
        gsub(/, /, "\n", kinds)
        print kinds
      }
    }'
}

# inverted NAMES... < VCD: the waveform with the named signals inverted, as an inverting buffer
# between the chip's lines and the analyser would show them.
inverted() {
  awk -v names=" $* " '
    $1 == "$var" && index(names, " " $5 " ") { code[$4] = 1 }
    /^[01]/ && (substr($0, 2) in code) { $0 = (substr($0, 1, 1) == "1" ? "0" : "1") substr($0, 2) }
    { print }'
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

# Each row on its own holds what the log's lines say: the session at a fixed step and in real
# time, every anomaly, the glitch.
for capture in step:chip.lines real:real-chip.lines anomalies:anomalies.model \
  glitch:glitch.model; do
  wave=$work/${capture%%:*}.vcd
  lines=$work/${capture##*:}
  for name in address fields control-fields anomalies; do
    log_row "$name" <"$lines" >"$work/$name.expected"
    row "$wave" "$name" >"$work/$name.actual"
    same_file "$work/$name.expected" "$work/$name.actual"
  done
  # Ten fields a latch: the rows were not compared empty.
  [ "$(wc -l <"$work/fields.actual")" -eq $((10 * $(grep -c ': latched' "$lines"))) ] ||
    fail "${capture%%:*}: not ten fields for each latch"
done
[ "$(wc -l <"$work/anomalies.actual")" -eq 1 ] || fail "the glitch is not one anomaly"

# The shorter texts: each one shorter than the one before, in every row of the session and of
# the anomalies; and as written for the glitch, and for every kind of anomaly.
for wave in step anomalies; do
  texts "$work/$wave.vcd" bits:address:fields:control-fields:transfers:anomalies |
    awk -F'" "' '
      { sub(/^[^"]*"/, ""); sub(/"$/, "") }
      NF < 2 && $0 !~ /^[01]$/ { print "one text only: " $0; bad = 1 }
      { for (i = 2; i <= NF; i++) if (length($i) >= length($(i - 1)) || $i == "") {
          print "not shorter: " $0; bad = 1 } }
      END { exit bad }' >&2 || fail "$wave: annotation texts not ever shorter"
done
texts "$work/glitch.vcd" address:fields:control-fields:transfers:anomalies >"$work/glitch.texts"
same_file "$expected/sigrok-glitch.texts" "$work/glitch.texts"
texts "$work/anomalies.vcd" transfers:anomalies >"$work/anomalies.texts"
same_file "$expected/sigrok-anomalies.texts" "$work/anomalies.texts"

# Lines that reach the analyser inverted, one at a time and all three: with the decoder's
# options the session's log, as lc75824-decode gives it with "~"; without them, not the log.
while IFS='|' read -r names options decode_options; do
  name=inverted-${names// /}
  inverted $names <"$work/step.vcd" >"$work/$name.vcd"
  cmp -s "$work/step.vcd" "$work/$name.vcd" && fail "$name: nothing inverted"
  transfers "$work/$name.vcd" "$options" >"$work/$name.lines"
  same_file "$work/chip.lines" "$work/$name.lines"
  # shellcheck disable=SC2086
  run_decode "$name" $decode_options "$work/$name.vcd"
  expect_status "$name" 0
  log_lines <"$work/$name.out" >"$work/$name.model"
  same_file "$work/chip.lines" "$work/$name.model"
  transfers "$work/$name.vcd" >"$work/$name.plain"
  cmp -s "$work/chip.lines" "$work/$name.plain" && fail "$name: decoded as the log without options"
done <<'CASES'
CE|invert_ce=yes|--ce ~CE
CL|invert_cl=yes|--cl ~CL
DI|invert_di=yes|--di ~DI
CE CL DI|invert_ce=yes:invert_cl=yes:invert_di=yes|--ce ~CE --cl ~CL --di ~DI
CASES

# A decoder stacked on it (tests/decode/stacked) turns each transfer of the Python output back
# into a log line: the log's, and every latch's fields follow from its bits.
mkdir "$work/decoders"
cp -r "$decoders/lc75824" "$here/stacked/lc75824_lines" "$work/decoders/"
for capture in step:chip.lines real:real-chip.lines anomalies:anomalies.model \
  glitch:glitch.model inverted-CECLDI:chip.lines:invert_ce=yes:invert_cl=yes:invert_di=yes; do
  IFS=: read -r wave lines options <<<"$capture"
  SIGROKDECODE_DIR=$work/decoders sigrok-cli -i "$work/$wave.vcd" \
    -P "lc75824${options:+:$options},lc75824_lines" -A lc75824_lines 2>"$work/sigrok.err" |
    sed 's/^lc75824_lines-1: //' >"$work/$wave.python" ||
    fail "sigrok-cli: $(cat "$work/sigrok.err")"
  [ ! -s "$work/sigrok.err" ] || fail "sigrok-cli said: $(cat "$work/sigrok.err")"
  same_file "$work/$lines" "$work/$wave.python"
done

# Installed with the project, under share/lc75824-test/sigrokdecode.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
SIGROKDECODE_DIR=$work/prefix/share/lc75824-test/sigrokdecode sigrok-cli -L >"$work/list" 2>&1
grep -Eq '^  lc75824 +LC75824 LCD driver$' "$work/list" ||
  fail "installed decoder not listed by sigrok-cli -L"
[ -z "$(find "$work/prefix" -name __pycache__)" ] || fail "byte code installed"
echo "sigrok decoder lc75824 agrees with the virtual chip and lc75824-decode"
