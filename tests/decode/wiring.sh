# Captures of one session on the virtual chip as analysers wired anyhow take them: the chip's
# waveform rewired by this test's own generator (rewire, $9) onto 8 or 16 channels, its lines
# permuted, inverted, doubled, beside still and busy channels, the channels named in the
# analysers' ways, in every format. Each capture decodes, with its lines given, to the virtual
# chip's own transfer log byte for byte; lines given as if wired otherwise give anomalies.
#
# Each case also checks what the decoder finds with no lines given: the
# lines it says it found and a decode the same as with them given, with --lines auto and with
# --lines as found; two assignments that decode alike, or none, said with status 2; the wiring
# that would have decoded cleanly said after the summary of a decode with the lines misnamed.
. "$(dirname "$0")/lib.sh"
rewire=$9

# Start-up | 1: init | 3: 12 ports, values 5 and 200 | 4: zone 1, 5: byte 5 = 129 | 4: zone 3,
# 5: byte 6 = 15 | 4: zone 2, 5: byte 0 = 3 | 4: zone 0, 5: byte 1 = 170 | 4: zone 1, 5: byte 2
# = 66 | 2: oscillator stop | 200.
session='1\n3\n12\n5\n200\n4\n1\n5\n5\n129\n4\n3\n5\n6\n15\n4\n2\n5\n0\n3\n4\n0\n5\n1\n170\n4\n1\n5\n2\n66\n2\n200\n'
run_tool "$session" VCHIP_VCD="$work/wave.vcd" VCHIP_VCD_STEP=1000 VCHIP_TRANSFERS="$work/chip.log"
transfers=$(grep -c ': latched$' "$work/chip.log")
[ "$transfers" -eq 12 ] || fail "the session made $transfers latches, not 12"
# Write n at n µs: n × 1000 ns in a VCD, sample n × 4 at rewire's 4 MHz.
scaled 1000 ns <"$work/chip.log" >"$work/chip.vcd.log"
scaled 4 samples <"$work/chip.log" >"$work/chip.sampled.log"

sr=1
if ! command -v sigrok-cli >/dev/null; then
  sr=0
  echo "sigrok-cli is not installed: the .sr cases are skipped"
fi

# case | format (vcd, bus, bus-short, csv, bin; sr: bin converted by sigrok-cli) | channels |
# names (d: D0..., logic, numbers, labels: DI, CL, CE on channels 0 to 2, none; bus: the vector d
# in module tb) | what the channels carry, the others low (rewire.cpp; for a bus K=WHAT is bit
# d[K], which the decoder numbers from the left: d[7] of 8 is its channel 0) | the lines given,
# as --lines takes them ("names": none given, the capture's own CE, CL and DI; "-": no decode) |
# the status with them (0: the chip's log byte for byte, 1: anomalies) | what the decoder says
# without lines (found; refused: two assignments alike, or none, the whole of standard error)
# or, with the lines given, after the summary (note)
cases=(
  "vcd-d|vcd|16|d|5=ce 2=~cl 0=di 7=square 9=random 3=high|D5,~D2,D0|0|found CE channel 5 (D5), CL channel 2 (D2, inverted), DI channel 0 (D0); the same with --lines 5,~2,0"
  "vcd-logic|vcd|8|logic|7=ce 3=cl 4=di 0=square 1=high|7,3,4|0|found CE channel 7 (logic), CL channel 3 (logic), DI channel 4 (logic); the same with --lines 7,3,4"
  "vcd-numbers|vcd|16|numbers|12=ce 13=cl 14=~di 0=random 15=square|12,13,~14|0|found CE channel 12, CL channel 13, DI channel 14 (inverted); the same with --lines 12,13,~14"
  "bus|bus|8|d|5=ce 2=~cl 0=di 7=square|d[5],~d[2],d[0]|0|found CE channel 2 (tb.d[5]), CL channel 5 (tb.d[2], inverted), DI channel 7 (tb.d[0]); the same with --lines 2,~5,7"
  "bus-short|bus-short|16|d|15=cl 9=ce 4=~di 0=random 12=square|d[9],d[15],~d[4]|0|found CE channel 6 (tb.d[9]), CL channel 0 (tb.d[15]), DI channel 11 (tb.d[4], inverted); the same with --lines 6,0,~11"
  "csv-d|csv|16|d|1=ce 8=cl 15=di 4=random 6=square 10=high|D1,D8,D15|0|found CE channel 1 (D1), CL channel 8 (D8), DI channel 15 (D15); the same with --lines 1,8,15"
  "csv-logic|csv|8|logic|0=~ce 6=cl 3=di 5=square|~0,6,3|0|found CE channel 0 (inverted), CL channel 6, DI channel 3; the same with --lines ~0,6,3"
  "csv-none|csv|16|none|9=ce 10=cl 11=di 2=random|9,10,11|0|found CE channel 9, CL channel 10, DI channel 11; the same with --lines 9,10,11"
  "bin-8|bin|8|numbers|3=ce 5=cl 6=di 0=random 1=square 7=high|3,5,6|0|found CE channel 3, CL channel 5, DI channel 6; the same with --lines 3,5,6"
  "bin-16|bin|16|numbers|14=ce 2=cl 7=~di 0=square 1=random 9=random 11=high|14,2,~7|0|found CE channel 14, CL channel 2, DI channel 7 (inverted); the same with --lines 14,2,~7"
  "sr-d|sr|16|d|4=ce 11=~cl 13=di 0=square 15=random|D4,~D11,D13|0|found CE channel 4 (D4), CL channel 11 (D11, inverted), DI channel 13 (D13); the same with --lines 4,~11,13"
  "sr-numbers|sr|8|numbers|6=ce 7=cl 2=di 4=random|6,7,2|0|found CE channel 6, CL channel 7, DI channel 2; the same with --lines 6,7,2"
  "swapped|vcd|8|d|2=ce 0=cl 1=di 5=square|D2,D0,D1|0|found CE channel 2 (D2), CL channel 0 (D0), DI channel 1 (D1); the same with --lines 2,0,1"
  "swapped-named|vcd|8|d|2=ce 0=cl 1=di 5=square|D2,D1,D0|1|note with CL and DI swapped the capture decodes as 12 transfers without anomalies: check the probes or the cable"
  "labelled-swapped|vcd|8|labels|2=ce 0=cl 1=di 6=random|names|1|note with CL and DI swapped the capture decodes as 12 transfers without anomalies: check the probes or the cable"
  "inverted-named|vcd|16|d|5=ce 2=~cl 0=di 7=square 9=random 3=high|D5,D2,D0|1|note with CL inverted the capture decodes as 12 transfers without anomalies: check the probes or the cable"
  "two-ce|csv|16|d|5=ce 6=ce 2=cl 0=di 9=random|D6,D2,D0|0|refused lines not found: 2 assignments decode as 12 transfers without anomalies each: CE channel 5 (D5), CL channel 2 (D2), DI channel 0 (D0) (--lines 5,2,0); CE channel 6 (D6), CL channel 2 (D2), DI channel 0 (D0) (--lines 6,2,0): give the lines with --lines"
  "two-di|bin|8|numbers|2=ce 1=cl 0=di 4=di 6=square|2,1,4|0|refused lines not found: 2 assignments decode as 12 transfers without anomalies each: CE channel 2, CL channel 1, DI channel 0 (--lines 2,1,0); CE channel 2, CL channel 1, DI channel 4 (--lines 2,1,4): give the lines with --lines"
  "noise-only|vcd|16|d|0=square 1=random 2=random 3=square 4=high|-|-|refused lines not found: no assignment of CE, CL and DI to the 4 channels that change (of 16) decodes a transfer without anomalies; nearest: CE channel 0 (D0, inverted), CL channel 3 (D3, inverted), DI channel 1 (D1): 2634 transfers; anomalies: address not 0x41, DI changed while CL high, CE changed while CL high: check the probes, or give the lines with --lines"
  "no-di|sr|8|numbers|2=ce 1=cl 3=high|2,1,3|1|refused lines not found: only 2 of the capture's 8 channels change, and CE, CL and DI need three: check the probes and the trigger"
)

# capture NAME FORMAT CHANNELS NAMES CONTENT: the capture in $work, its file in $file.
capture() {
  local name=$1 format=$2 channels=$3 names=$4 content=$5
  local written=$format
  [ "$format" = sr ] && written=bin
  file=$work/$name.${format/bus*/vcd}
  # shellcheck disable=SC2086 # the content is words
  "$rewire" "$work/wave.vcd" "$work/$name.${written/bus*/vcd}" "$written" "$channels" \
    "$([ "$format" = sr ] && echo numbers || echo "$names")" $content || fail "$name: rewire"
  if [ "$format" = sr ]; then
    local renamed=()
    if [ "$names" = d ]; then
      local list=
      for ((k = 0; k < channels; k++)); do list+=${list:+,}$k=D$k; done
      renamed=(-C "$list")
    fi
    sigrok-cli -I "binary:numchannels=$channels:samplerate=4000000" -i "$work/$name.bin" \
      "${renamed[@]}" -o "$file" || fail "$name: sigrok-cli"
  fi
}

# as_options LINES: "5,~2,0" as --ce 5 --cl ~2 --di 0, in the array $given; "names" as none.
as_options() {
  given=()
  [ "$1" = names ] && return
  IFS=, read -r ce cl di <<<"$1"
  given=(--ce "$ce" --cl "$cl" --di "$di")
}

# decode_unnamed NAME FILE: FILE decoded with no line given and with --lines auto, as NAME.default
# and NAME.auto.
decode_unnamed() {
  run_decode "$1.default" "${options[@]}" "$2"
  run_decode "$1.auto" "${options[@]}" --lines auto "$2"
}

checked=0
for case in "${cases[@]}"; do
  IFS='|' read -r name format channels names content lines status said <<<"$case"
  if [ "$format" = sr ] && [ "$sr" -eq 0 ]; then
    continue
  fi
  capture "$name" "$format" "$channels" "$names" "$content"
  # Raw samples need their width and rate told; a VCD's positions are its nanoseconds.
  options=()
  [ "$format" = bin ] && options=(--format "binary:numchannels=$channels" --samplerate 4M)
  log=$work/chip.sampled.log
  [ "${format/bus*/vcd}" = vcd ] && log=$work/chip.vcd.log

  if [ "$lines" != - ]; then
    as_options "$lines"
    run_decode "$name" "${options[@]}" "${given[@]}" "$file"
    expect_status "$name" "$status"
    if [ "$status" -eq 0 ]; then
      same_file "$log" "$work/$name.out"
      grep -q "^lc75824-decode: $file: [^:]*: 12 transfers, 12 latched, no anomalies$" "$work/$name.err" ||
        fail "$name: summary $(head -n 1 "$work/$name.err")"
    else
      ! cmp -s "$log" "$work/$name.out" || fail "$name: decoded cleanly with the lines $lines"
    fi
  fi
  checked=$((checked + 1))

  kind=${said%% *}
  text=${said#* }
  case $kind in
  found)
    # Said first, then the decode as with the lines given; with --lines auto the same; with the
    # lines as found, the decode alone.
    found=${text##* --lines }
    as_options "$found"
    run_decode "$name.given" "${options[@]}" "${given[@]}" "$file"
    expect_status "$name.given" 0
    same_file "$log" "$work/$name.given.out"
    { echo "lc75824-decode: $file: lines found: $text"; cat "$work/$name.given.err"; } >"$work/$name.found"
    decode_unnamed "$name" "$file"
    for way in default auto; do
      expect_status "$name.$way" 0
      same_file "$log" "$work/$name.$way.out"
      same_file "$work/$name.found" "$work/$name.$way.err"
    done
    run_decode "$name.lines" "${options[@]}" --lines "$found" "$file"
    expect_status "$name.lines" 0
    same_file "$log" "$work/$name.lines.out"
    same_file "$work/$name.given.err" "$work/$name.lines.err"
    ;;
  note)
    # The lines given as asked, the note after the summary.
    awk -v file="lc75824-decode: $file: " -v note="lc75824-decode: $file: $text" '
      index($0, file) == 1 && index($0, ": 12 transfers, ") && !at { at = NR }
      $0 == note && at { said = 1 } END { exit !said }' \
      "$work/$name.err" || fail "$name: no note after the summary: $(cat "$work/$name.err")"
    ;;
  refused)
    # Said alone, status 2, nothing decoded.
    echo "lc75824-decode: $file: $text" >"$work/$name.refused"
    decode_unnamed "$name" "$file"
    for way in default auto; do
      expect_status "$name.$way" 2
      [ ! -s "$work/$name.$way.out" ] || fail "$name ($way): decoded: $(head -n 3 "$work/$name.$way.out")"
      same_file "$work/$name.refused" "$work/$name.$way.err"
    done
    ;;
  *) fail "$name: what is said: $said" ;;
  esac
done
# A fault while the lines are looked for: with the lines found, the transfers up to it are
# decoded and the fault said as with the lines given; with none found, the fault alone.
head -c "$(($(wc -c <"$work/vcd-d.vcd") * 6 / 10))" "$work/vcd-d.vcd" >"$work/faulty.vcd"
printf '\n#12x\n' >>"$work/faulty.vcd"
run_decode faulty.given --ce D5 --cl ~D2 --di D0 "$work/faulty.vcd"
expect_status faulty.given 2
run_decode faulty "$work/faulty.vcd"
expect_status faulty 2
same_file "$work/faulty.given.out" "$work/faulty.out"
[ -s "$work/faulty.out" ] || fail "faulty: no transfer decoded before the fault"
{ echo "lc75824-decode: $work/faulty.vcd: lines found: CE channel 5 (D5), CL channel 2 (D2, inverted), DI channel 0 (D0); the same with --lines 5,~2,0"; cat "$work/faulty.given.err"; } >"$work/faulty.found"
same_file "$work/faulty.found" "$work/faulty.err"
head -c 400 "$work/vcd-d.vcd" >"$work/early.vcd"
printf '\n#12x\n' >>"$work/early.vcd"
run_decode early "$work/early.vcd"
expect_status early 2
[ "$(cat "$work/early.err")" = "$(grep -v 'lines not found' "$work/early.err")" ] &&
  [ "$(wc -l <"$work/early.err")" -eq 1 ] || fail "early fault: $(cat "$work/early.err")"

echo "$checked captures decoded with their lines given, found, and their wiring said"
