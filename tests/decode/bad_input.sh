# Input lc75824-decode cannot take, or can take only up to a fault: each case gives its exit
# status and the last line on standard error, which names the file (and line) and what was
# expected. What came before a fault is decoded and logged.
. "$(dirname "$0")/lib.sh"
need sigrok-cli

# Captures to spoil: a clean session's waveform, its .sr and CSV, a glitch.
session='5\n1\n255\n4\n3\n5\n6\n15\n200\n'
run_tool "$session" VCHIP_VCD="$work/good.vcd" VCHIP_VCD_STEP=1000 VCHIP_LOG="$work/good.log"
sigrok-cli -i "$work/good.vcd" -o "$work/good.sr"
sigrok-cli -i "$work/good.vcd" -O csv -o "$work/good.csv"
"$make_capture" glitch --vcd "$work/glitch.vcd"
sigrok-cli -i "$work/glitch.vcd" -o "$work/glitch.sr"
: >"$work/empty"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$work/image.png"
printf '$timescale 1us $end\n$scope module top $end\n$var wire 1 ! clk $end\n$var wire 1 %% data $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n0%%\n' \
  >"$work/other.vcd"
# Cut in transfer 2 (writes 246-439, at 1 µs each): before a line (a shorter but whole
# capture), and inside one.
sed '/^#300000$/,$d' "$work/good.vcd" >"$work/cut-whole.vcd"
{ sed -n '1,/^#300000$/p' "$work/good.vcd"; printf '1'; } >"$work/cut.vcd"
vcd_cut_line=$(($(wc -l <"$work/cut.vcd") + 1))
csv_head=$(grep -c -v '^[01],[01],[01]$' "$work/good.csv")
{ head -n $((csv_head + 300000)) "$work/good.csv"; printf '0,1'; } >"$work/cut.csv"
head -c 1300 "$work/good.sr" >"$work/cut.sr"
# The open's read of the control register, then 300 writes.
head -n 301 "$work/good.log" >"$work/cut-whole.log"
{ head -n 300 "$work/good.log"; printf 'out 0x03'; } >"$work/cut.log"

# Hostile files: outputs naming the capture, sessions declaring channels they do not hold,
# times past 64 bits of nanoseconds.
cp "$work/good.vcd" "$work/mine.vcd"
ln "$work/mine.vcd" "$work/linked.vcd"
"$make_session" "$work/narrow.sr" 10 1=DI 2=CL 10=CE
"$make_session" "$work/many.sr" 100000000 1=CE 2=CL 3=DI
sed 's/^\$timescale 1ns \$end$/$timescale 1 s $end/' "$work/cut-whole.vcd" >"$work/far.vcd"
printf '#18446744073709551\n1"\n' >>"$work/far.vcd"
far_line="lc75824-decode: $work/far.vcd: position 18446744073709551 is 2^64 ns or more after the start, too far to time (1000000000 ns each): decoded up to the one before"

# CSV rows the decoder's own reader refuses, each after the rows before it.
{ printf 'CE,CL,DI\n0,0,0\n'; head -c 2000000 /dev/zero | tr '\0' '0'; printf '\n'; } >"$work/long.csv"
printf 'Time [s],CE,CL,DI\n0.0,0,0,0\n123456789012345678901234567890.0,0,0,1\n' >"$work/digits.csv"
printf 'Sample Number,CE,CL,DI\n0,0,0,0\n1234567890123456789012345,0,0,1\n' >"$work/samples.csv"
printf 'Time [s],CE,CL,DI\n0.000001,0,0,0\n0.000002,0,0,1\n0.0000015,0,1,1\n' >"$work/back.csv"
printf 'CE,CL,DI\n0,0,0\n0,\0,1\n' >"$work/nul.csv"
printf 'CE,CL,DI\n0,0,0\n0,0\n' >"$work/short.csv"
printf 'Time [s],CE,CL,DI\n0.000001,0,0,0\n0.0000' >"$work/cut-row.csv"

W=$work
try="Try 'lc75824-decode --help'."
# name | status | last line of standard error | arguments (word-split; $W is the scratch folder)
cases=(
  "empty file|2|lc75824-decode: $W/empty: empty file|$W/empty"
  "empty file as VCD|2|lc75824-decode: $W/empty: empty file|--format vcd $W/empty"
  "empty file as .sr|2|lc75824-decode: $W/empty: libsigrok cannot read it as a sigrok session (.sr): generic/unspecified error|--format sr $W/empty"
  "empty file as CSV|2|lc75824-decode: $W/empty: no samples|--format csv $W/empty"
  "wrong magic|2|lc75824-decode: $W/image.png: cannot tell the format from the content; give --format (vcd, sr, csv, binary with --samplerate, access-log, qemu-trace, or one of libsigrok's input formats)|$W/image.png"
  "wrong magic for VCD|2|lc75824-decode: $W/image.png:1: expected a VCD keyword (\$timescale, \$scope, \$var, \$enddefinitions ...), not \"?PNG\"|--format vcd $W/image.png"
  "wrong magic for .sr|2|lc75824-decode: $W/good.vcd: libsigrok cannot read it as a sigrok session (.sr): generic/unspecified error|--format sr $W/good.vcd"
  "no such file|2|lc75824-decode: $W/none.vcd: No such file or directory|$W/none.vcd"
  "VCD without the signals|2|lc75824-decode: $W/other.vcd: --ce CE: no channel of that name (channels: 0 top.clk, 1 top.data)|$W/other.vcd"
  "no such channel name|2|lc75824-decode: $W/good.sr: --ce D7: no channel of that name (channels: 0 CE, 1 CL, 2 DI)|--ce D7 $W/good.sr"
  "no such channel number|2|lc75824-decode: $W/good.sr: --di 3: no channel with that number (channels: 0 CE, 1 CL, 2 DI)|--di 3 $W/good.sr"
  "channel mapped twice|2|lc75824-decode: $W/good.vcd: --ce and --cl are both channel 1 (lc75824.CL)|--ce CL $W/good.vcd"
  "channel mapped twice by number|2|lc75824-decode: $W/good.sr: --cl and --di are both channel 2 (DI)|--cl 2 $W/good.sr"
  "sample rate of 0|2|$try|--samplerate 0 $W/good.csv"
  "sample rate not a number|2|$try|--samplerate fast $W/good.csv"
  "sample rate for a VCD|2|lc75824-decode: --samplerate is for csv, binary and other libsigrok formats, and live capture; $W/good.vcd has its own time base|--samplerate 1M $W/good.vcd"
  "empty channel|2|$try|--ce ~ $W/good.vcd"
  "unknown option|2|$try|--fast $W/good.vcd"
  "option without value|2|$try|$W/good.vcd --ce"
  "two captures|2|$try|$W/good.vcd $W/good.sr"
  "no capture|2|$try|"
  "unknown limit|2|$try|--min-ns cl-wide=10 $W/good.vcd"
  "format without options|2|$try|--format vcd:compress=10 $W/good.vcd"
  "unknown libsigrok format|2|lc75824-decode: $W/good.vcd: libsigrok has no input format \"nosuch\"|--format nosuch $W/good.vcd"
  "unknown libsigrok option|2|lc75824-decode: input format binary has no option \"rate\" (it has: numchannels, samplerate)|--format binary:rate=5 $W/good.vcd"
  "duration without a driver|2|$try|--duration 5 $W/good.vcd"
  "panel that cannot be written|2|lc75824-decode: cannot open $W/none/p.svg (--svg): No such file or directory|--svg $W/none/p.svg $W/good.vcd"
  "JSON that cannot be written|2|lc75824-decode: cannot open $W/none/t.json (--json): No such file or directory|--json $W/none/t.json $W/good.vcd"
  "VCD cut mid-transfer at a line end|1|lc75824-decode: $W/cut-whole.vcd: time stamps up to 299000 (1 ns each): 2 transfers, 1 latched, anomalies: CE still high at release (1)|$W/cut-whole.vcd"
  "VCD cut inside a line|2|lc75824-decode: $W/cut.vcd:$vcd_cut_line: value change without a signal code|$W/cut.vcd"
  "access log cut mid-transfer|1|lc75824-decode: $W/cut-whole.log: 300 writes: 2 transfers, 1 latched, anomalies: CE still high at release (1)|$W/cut-whole.log"
  "access log cut inside a line|2|lc75824-decode: $W/cut.log:301: expected an access such as \"out 0x0378 0x0005\" or \"in 0x0379 0x007f\", not \"out 0x03\"|$W/cut.log"
  "CSV cut inside a line|2|lc75824-decode: $W/cut.csv:$((csv_head + 300001)): the file ends in the middle of this line|$W/cut.csv"
  "CSV line of megabytes|2|lc75824-decode: $W/long.csv:3: a line longer than 1048576 bytes; expected rows of at most 512 fields|$W/long.csv"
  "CSV time past 64 bits|2|lc75824-decode: $W/digits.csv:3: expected a time in the first column (such as 0.000001250, 1.25e-06 or 2026-01-30T14:06:09.197352115+00:00), not \"123456789012345678901234567890.0\"|$W/digits.csv"
  "CSV sample number past 64 bits|2|lc75824-decode: $W/samples.csv:3: expected a sample number of at most 18 digits in the first column, not \"1234567890123456789012345\"|$W/samples.csv"
  "CSV time going back|2|lc75824-decode: $W/back.csv:4: the time \"0.0000015\" goes back from the row before; expected times in order|$W/back.csv"
  "CSV with a NUL byte|2|lc75824-decode: $W/nul.csv:3: a NUL byte in column 2; expected 0 or 1 (is it text?)|--format csv $W/nul.csv"
  "CSV row short of a field|2|lc75824-decode: $W/short.csv:3: expected 3 fields, found 2|$W/short.csv"
  "CSV cut in a timed row|2|lc75824-decode: $W/cut-row.csv:3: the file ends in the middle of this line|$W/cut-row.csv"
  "cut .sr|2|lc75824-decode: $W/cut.sr: libsigrok cannot read it as a sigrok session (.sr): generic/unspecified error|$W/cut.sr"
  "JSON output that is the capture|2|lc75824-decode: --json $W/mine.vcd is the capture $W/mine.vcd itself: give another file|--json $W/mine.vcd $W/mine.vcd"
  "text panel that is the capture by another name|2|lc75824-decode: --text $W/linked.vcd is the capture $W/mine.vcd itself: give another file|--text $W/linked.vcd $W/mine.vcd"
  "SVG panel that is the capture|2|lc75824-decode: --svg $W/mine.vcd is the capture $W/mine.vcd itself: give another file|--svg $W/mine.vcd $W/mine.vcd"
  "text panel that fails while written|2|lc75824-decode: $W/good.vcd: time stamps up to 659000 (1 ns each): 3 transfers, 3 latched, no anomalies|--text /dev/full $W/good.vcd"
  "SVG panel that fails while written|2|lc75824-decode: $W/good.vcd: time stamps up to 659000 (1 ns each): 3 transfers, 3 latched, no anomalies|--svg /dev/full $W/good.vcd"
  ".sr line beyond the samples' width|2|lc75824-decode: $W/narrow.sr: CE is channel 9, beyond the samples' 8 channels|$W/narrow.sr"
  ".sr of 100 million channels|2|lc75824-decode: $W/many.sr: its metadata declares 100000000 logic channels; no analyser has more than 512|$W/many.sr"
  "VCD past 2^64 ns|2|$far_line|$W/far.vcd"
  "duration past 64 bits|2|$try|--duration 18446744073709553 --driver demo"
  "duration past the longest|2|$try|--duration 1000000000.001 --driver demo"
  "one-sample glitch on CL|1|lc75824-decode: $W/glitch.sr: 440001 samples at 1 GHz: 2 transfers, 1 latched, anomalies: bit count not 64 (1)|$W/glitch.sr"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name want last args <<<"$entry"
  n=$((n + 1))
  # shellcheck disable=SC2086
  run_decode "case$n" $args
  [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want: $(cat "$work/case$n.err")"
  got=$(grep -v '^lc75824-decode: narrowest timing' "$work/case$n.err" | tail -n 1)
  [ "$got" = "$last" ] || fail "$name: standard error ends with
  $got
not
  $last"
  # Standard output holds the transfer log or nothing, never a partial line.
  [ ! -s "$work/case$n.out" ] || [ "$(tail -c 1 "$work/case$n.out" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "$name: standard output ends in the middle of a line"
done

# Up to the fault: the cut captures log what came before it, and close the open transfer.
for capture in cut.vcd cut.csv cut.log; do
  n=0
  for entry in "${cases[@]}"; do
    n=$((n + 1))
    [[ "$entry" == *"|$W/$capture" ]] && break
  done
  head -n 1 "$work/case$n.out" | grep -q '^transfer 1, .*: latched$' || fail "$capture: no transfer 1 before the fault"
  grep -q '^transfer 2, .*: not latched; CE still high at release$' "$work/case$n.out" ||
    fail "$capture: transfer 2 not closed at the fault: $(cat "$work/case$n.out")"
  grep -q '^end after ' "$work/case$n.out" || fail "$capture: no summary"
done
# From a pipe: standard input as "-" or /dev/stdin, and a process substitution, decode as the
# file does, byte for byte (the format is told from bytes the reader still gets).
for capture in good.vcd good.log good.sr good.csv; do
  run_decode file "$work/$capture"
  for way in dash stdin substitution; do
    status=0
    case $way in
    dash) cat "$work/$capture" | "$decode" - >"$work/pipe.out" 2>"$work/pipe.err" || status=$? ;;
    stdin) cat "$work/$capture" | "$decode" /dev/stdin >"$work/pipe.out" 2>"$work/pipe.err" || status=$? ;;
    substitution) "$decode" <(cat "$work/$capture") >"$work/pipe.out" 2>"$work/pipe.err" || status=$? ;;
    esac
    [ "$status" -eq 0 ] && cmp -s "$work/file.out" "$work/pipe.out" ||
      fail "$capture from a pipe ($way): status $status, $(diff "$work/file.out" "$work/pipe.out" | head -n 5) $(cat "$work/pipe.err")"
    [ "$(sed 's/^[^:]*: [^:]*: //' "$work/pipe.err")" = "$(sed 's/^[^:]*: [^:]*: //' "$work/file.err")" ] ||
      fail "$capture from a pipe ($way): standard error $(cat "$work/pipe.err")"
  done
done

# Naming the capture as an output leaves it as it was.
cmp -s "$work/mine.vcd" "$work/good.vcd" || fail "a capture named as an output was changed"
status=0
"$decode" "$work/mine.vcd" >>"$work/mine.vcd" 2>"$work/append.err" || status=$?
[ "$status" -eq 2 ] && cmp -s "$work/mine.vcd" "$work/good.vcd" &&
  grep -qx "lc75824-decode: standard output is the capture $work/mine.vcd itself: send it elsewhere" "$work/append.err" ||
  fail "standard output appended to the capture: status $status, $(cat "$work/append.err")"

# A refused run leaves every output as it was, byte for byte, and makes none: an output that
# cannot be opened, a capture the decoder cannot follow. A run that goes ahead replaces them.
printf 'kept JSON\n' >"$work/keep.json.was"
printf 'kept text\n' >"$work/keep.txt.was"
refused=(
  "an output that cannot be opened|lc75824-decode: cannot open $W/none/x.svg (--svg): No such file or directory|--svg $W/none/x.svg $W/good.vcd"
  "a missing channel|lc75824-decode: $W/good.sr: --ce D7: no channel of that name (channels: 0 CE, 1 CL, 2 DI)|--ce D7 $W/good.sr"
  "a capture of no known format|lc75824-decode: $W/image.png: cannot tell the format from the content; give --format (vcd, sr, csv, binary with --samplerate, access-log, qemu-trace, or one of libsigrok's input formats)|$W/image.png"
)
for entry in "${refused[@]}"; do
  IFS='|' read -r name last args <<<"$entry"
  cp "$work/keep.json.was" "$work/keep.json"
  cp "$work/keep.txt.was" "$work/keep.txt"
  rm -f "$work/new.json"
  # shellcheck disable=SC2086
  run_decode refused --json "$work/keep.json" --text "$work/keep.txt" $args
  expect_status refused 2
  [ "$(tail -n 1 "$work/refused.err")" = "$last" ] || fail "refused for $name: $(cat "$work/refused.err")"
  cmp -s "$work/keep.json" "$work/keep.json.was" || fail "refused for $name: --json changed"
  cmp -s "$work/keep.txt" "$work/keep.txt.was" || fail "refused for $name: --text changed"
  # shellcheck disable=SC2086
  run_decode refused --json "$work/new.json" $args
  [ ! -e "$work/new.json" ] || fail "refused for $name: --json made $W/new.json"
done
run_decode replaced --json "$work/keep.json" --text "$work/keep.txt" "$work/good.vcd"
expect_status replaced 0
grep -q '^{"transfer":1,' "$work/keep.json" && ! grep -q 'kept' "$work/keep.json" ||
  fail "--json not replaced by a decode: $(head -c 200 "$work/keep.json")"
! grep -q 'kept' "$work/keep.txt" || fail "--text not replaced by a decode"

# Standard error says what the run could not do; the status stays that of the decode.
# name | status | a whole line of standard error | arguments
notes=(
  "--min-ns on port writes|0|lc75824-decode: $W/good.log: the capture has no time base (its positions count port writes): --min-ns is not checked|--min-ns cl-high=500 $W/good.log"
  "--min-ns on a CSV without a rate|0|lc75824-decode: $W/norate.csv: the capture has no time base (no sample rate; give --samplerate): --min-ns is not checked|--ce 0 --cl 1 --di 2 --min-ns cl-high=500 $W/norate.csv"
  "CL pulse after the last transfer|0|lc75824-decode: narrowest timing (resolution 1 ns): cl-high 500 ns (after transfer 3, at 700500), cl-low 2000 ns (transfer 1, at 7000), di-setup 1000 ns (transfer 1, at 4000), di-hold 2000 ns (transfer 1, at 6000), ce-setup 2000 ns (transfer 1, at 29000), ce-hold 2000 ns (transfer 1, at 220000)|$W/late-pulse.vcd"
  "--duration past the longest|2|lc75824-decode: --duration 1000000000.001: expected a time in seconds above 0 and at most 1000000000, such as 5 or 0.25|--duration 1000000000.001 --driver demo"
)
grep -v '^META samplerate' "$work/good.csv" >"$work/norate.csv"
{ cat "$work/good.vcd"; printf '#700000\n1"\n#700500\n0"\n'; } >"$work/late-pulse.vcd"
for entry in "${notes[@]}"; do
  IFS='|' read -r name want line args <<<"$entry"
  # shellcheck disable=SC2086
  run_decode note $args
  [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want: $(cat "$work/note.err")"
  grep -qxF "$line" "$work/note.err" || fail "$name: standard error lacks
  $line
in
$(cat "$work/note.err")"
done

# Deep scopes and many variables: memory in proportion to the file, not to depth times
# variables (which here would be some 700 MB).
awk -v depth=5000 -v variables=20000 'BEGIN {
  print "$timescale 1ns $end"
  for (i = 0; i < depth; i++) printf "$scope module s%d $end\n", i
  for (i = 0; i < variables; i++) printf "$var wire 1 !%d v%d $end\n", i, i
  print "$var wire 1 a CE $end\n$var wire 1 b CL $end\n$var wire 1 c DI $end"
  for (i = 0; i < depth; i++) print "$upscope $end"
  print "$enddefinitions $end\n#0\n0a\n0b\n0c"
}' >"$work/deep.vcd"
status=0
/usr/bin/time -q -f '%M' -o "$work/deep.kb" "$decode" "$work/deep.vcd" >"$work/deep.out" 2>"$work/deep.err" || status=$?
# Its lines never change, so it holds no transfer: status 1, said.
[ "$status" -eq 1 ] || fail "deep scopes: status $status: $(cat "$work/deep.err")"
grep -qxF "lc75824-decode: $work/deep.vcd: no transfer: CE never rose; CL never changed (low throughout); DI never changed (low throughout)" "$work/deep.err" ||
  fail "deep scopes: $(head -c 600 "$work/deep.err")"
[ "$(cat "$work/deep.kb")" -lt 300000 ] || fail "deep scopes: $(cat "$work/deep.kb") KB for a file of $(wc -c <"$work/deep.vcd") bytes"

# A capture in which CE never rose checked nothing: status 1, with what the lines did and what
# to check, unless --expect's log has no transfer either. Captured after the session (CL and DI
# still move), a port trace that stops before CE rises, one with no data write, and the
# comparisons. Standard error whole, but for the narrowest timing.
printf '$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! CE $end\n$var wire 1 " CL $end\n$var wire 1 # DI $end\n$upscope $end\n$enddefinitions $end\n#0\n0!\n0"\n0#\n#1000\n1"\n#2000\n0"\n#3000\n1#\n' \
  >"$work/late.vcd"
head -n 27 "$work/good.log" >"$work/before-ce.log"
head -n 1 "$work/good.log" >"$work/no-write.log"
"$decode" "$work/before-ce.log" >"$work/none.transfers" 2>/dev/null || true
grep -qx 'end after 26 writes: 0 transfers, 0 latched; anomalies: none; ignored accesses: 0' "$work/none.transfers" ||
  fail "no transfer's log: $(cat "$work/none.transfers")"
"$decode" "$work/good.log" >"$work/good.transfers" 2>/dev/null
channels="check the channels (CE on channel 0 (top.CE), CL on channel 1 (top.CL), DI on channel 2 (top.DI): --ce, --cl, --di), the trigger (the capture must run while the tool sends: see --run) and the probes' ground"
trace="check that the trace covers a session of the tool that sent a transfer (CE on channel 2 (D2))"
first="transfer 1, writes 27-220: address 0x41, 64 bits, DD 0, display 00 00 00 00 00 00 0, fixed 0, control 0x20 (port count 0, bit 5 1, second flag 0, osc stop 0): latched"
# name | status | standard error, lines apart by ";;" | arguments
nothing=(
  "captured after the session|1|lc75824-decode: $W/late.vcd: time stamps up to 3000 (1 ns each): 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/late.vcd: no transfer: CE never rose; CL changed 2 times; DI changed once;;lc75824-decode: $W/late.vcd: $channels|$W/late.vcd"
  "an inverted line named so|1|lc75824-decode: $W/late.vcd: time stamps up to 3000 (1 ns each): 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/late.vcd: no transfer: CE never rose; CL changed 2 times; DI changed once;;lc75824-decode: $W/late.vcd: check the channels (CE on channel 0 (top.CE), CL on channel 1 (top.CL), DI on channel 2 (top.DI) inverted: --ce, --cl, --di), the trigger (the capture must run while the tool sends: see --run) and the probes' ground|--di ~DI $W/late.vcd"
  "port trace that stops before CE rises|1|lc75824-decode: $W/before-ce.log: 26 writes: 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/before-ce.log: no transfer: CE never rose; CL changed 16 times; DI changed 4 times;;lc75824-decode: $W/before-ce.log: $trace|$W/before-ce.log"
  "port trace of no data write|1|lc75824-decode: $W/no-write.log: 0 writes: 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/no-write.log: no transfer: CE never rose: no data-register write of the trace reached the chip;;lc75824-decode: $W/no-write.log: $trace|$W/no-write.log"
  "expecting no transfer|0|lc75824-decode: $W/before-ce.log: 26 writes: 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/none.transfers: all 0 transfers the same|--expect $W/none.transfers $W/before-ce.log"
  "expecting transfers|1|lc75824-decode: $W/before-ce.log: 26 writes: 0 transfers, 0 latched, no anomalies;;lc75824-decode: $W/before-ce.log: no transfer: CE never rose; CL changed 16 times; DI changed 4 times;;lc75824-decode: $W/before-ce.log: $trace;;lc75824-decode: $W/good.transfers: transfer 1 differs;;  expected: $first;;  capture:  (none: the capture ends);;lc75824-decode: $W/good.transfers: 3 transfers expected, 0 in the capture, 0 the same before the first difference|--expect $W/good.transfers $W/before-ce.log"
  "a transfer against a log of none|1|lc75824-decode: $W/good.log: 658 writes: 3 transfers, 3 latched, no anomalies;;lc75824-decode: $W/none.transfers: transfer 1 differs;;  expected: (none: the log ends);;  capture:  $first;;lc75824-decode: $W/none.transfers: 0 transfers expected, 3 in the capture, 0 the same before the first difference|--expect $W/none.transfers $W/good.log"
)
for entry in "${nothing[@]}"; do
  IFS='|' read -r name want lines args <<<"$entry"
  # shellcheck disable=SC2086
  run_decode nothing $args
  [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want: $(cat "$work/nothing.err")"
  grep -v '^lc75824-decode: narrowest timing' "$work/nothing.err" >"$work/nothing.got" || true
  printf '%s\n' "${lines//;;/$'\n'}" >"$work/nothing.want"
  cmp -s "$work/nothing.want" "$work/nothing.got" || fail "$name: standard error
$(diff "$work/nothing.want" "$work/nothing.got")"
done

# A full disk: said once, status 2.
status=0
"$decode" "$work/good.vcd" >/dev/full 2>"$work/full.err" || status=$?
[ "$status" -eq 2 ] || fail "standard output on a full disk: status $status"
[ "$(grep -c 'cannot write standard output' "$work/full.err")" -eq 1 ] ||
  fail "standard output on a full disk: $(cat "$work/full.err")"
# Option errors say what was wrong before the hint.
run_decode rate --samplerate 0 "$work/good.csv"
head -n 1 "$work/rate.err" | grep -qx 'lc75824-decode: --samplerate 0: expected a rate above 0 in hertz, such as 1000000, 24M or 24MHz' ||
  fail "sample rate 0: $(cat "$work/rate.err")"
[ ! -s "$work/rate.out" ] || fail "sample rate 0: output $(cat "$work/rate.out")"
echo "$n bad inputs refused or decoded up to their fault"
