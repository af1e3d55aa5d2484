# Port traces at a card's base: the tool on the virtual chip at each base, its access log decoded
# to the virtual chip's own transfer log; the same log without its base line refused, naming where
# it writes, then read with --port-base; a QEMU trace of the card. And data writes made while
# control bit 5 turns the data lines into inputs: hand-made traces fed to the virtual chip
# (replay_trace, $9) and to the decoder, which must agree.
. "$(dirname "$0")/lib.sh"
replay=$9
library=$(dirname "$tool")/libinpout32.so

# Start-up | 3: 12 ports, values 5 and 200 | 4: zone 1, 5: byte 5 = 129 | 2 | 200: 7 transfers.
session='3\n12\n5\n200\n4\n1\n5\n5\n129\n2\n200\n'

# LC75824_PORT_BASE | the access log's first line ("" for none: it starts with the accesses)
bases=("0x378|" "0x278|# base 0x0278" "0xD010|# base 0xd010" "0xFFF8|# base 0xfff8")
for case in "${bases[@]}"; do
  IFS='|' read -r base said <<<"$case"
  log=$work/$base.log
  chip=$work/$base.chip
  run_tool "$session" LC75824_PORT_BASE="$base" VCHIP_LOG="$log" VCHIP_TRANSFERS="$chip" \
    VCHIP_VCD="$work/$base.vcd"
  [ "$(grep -c ': latched$' "$chip")" -eq 7 ] || fail "$base: the session made no 7 latches"
  first=$(head -n 1 "$log")
  if [ -n "$said" ]; then
    [ "$first" = "$said" ] || fail "$base: the access log starts with \"$first\", not \"$said\""
  else
    [[ $first == "in 0x037a 0x0000" ]] || fail "$base: the access log starts with \"$first\""
  fi
  run_decode "$base" "$log"
  expect_status "$base" 0
  same_file "$chip" "$work/$base.out"
  [ -n "$said" ] || continue

  # Without its first line the log is at 0x378, where it writes nothing.
  tail -n +2 "$log" >"$work/$base.unsaid"
  run_decode "$base-unsaid" "$work/$base.unsaid"
  expect_status "$base-unsaid" 2
  lower=$(printf '0x%x' "$base")
  written=$(grep -c "^out $(printf '0x%04x' "$base") " "$work/$base.unsaid")
  refusal="lc75824-decode: $work/$base.unsaid: $written writes to $lower, none to 0x378: give --port-base $lower"
  [ "$(tail -n 1 "$work/$base-unsaid.err")" = "$refusal" ] ||
    fail "$base without its base line: $(cat "$work/$base-unsaid.err"), not $refusal"
  run_decode "$base-given" --port-base "$base" "$work/$base.unsaid"
  expect_status "$base-given" 0
  same_file "$chip" "$work/$base-given.out"
done

# Runs appended to one log: one at the card's base, then one at 0x378, which says its base and
# control although they are the standard ones, so that the reader does not take it for the card's.
appended=$work/appended.log
run_tool "$session" LC75824_PORT_BASE=0xD010 VCHIP_LOG="$appended"
run_tool "$session" VCHIP_LOG="$appended" VCHIP_TRANSFERS="$work/appended.chip"
[ "$(grep -c '^# ' "$appended")" -eq 3 ] && grep -qx '# base 0x0378' "$appended" &&
  grep -qx '# control 0x0000' "$appended" || fail "a run appended: $(grep '^# ' "$appended")"
run_decode appended "$appended"
expect_status appended 0
[ "$(grep -c ': latched$' "$work/appended.out")" -eq 14 ] ||
  fail "two runs appended: $(grep -c ': latched$' "$work/appended.out") latches, not 14"

# A QEMU trace of the card at 0xd010 names registers by offset: the virtual chip's log again.
awk '/^(out|in) 0xd01[0-7] / {
       offset = substr($2, 6, 1); value = substr($3, 5, 2)
       event = $1 == "out" ? "parallel_ioport_write write" : "parallel_ioport_read read"
       printf "1234@1797930436.%06d:%s [SW] addr 0x0%s val 0x%s\n", NR, event, offset, value
     }' "$work/0xD010.log" >"$work/card.trace"
run_decode card-trace -I qemu-trace --port-base 0xd010 "$work/card.trace"
expect_status card-trace 0
same_file "$work/0xD010.chip" "$work/card-trace.out"

# --port-base is for port traces only.
run_decode vcd-base --port-base 0xd010 "$work/0x378.vcd"
expect_status vcd-base 2
echo "lc75824-decode: --port-base is for port traces (access-log and qemu-trace); $work/0x378.vcd is not one" >"$work/vcd-base.wanted"
same_file "$work/vcd-base.wanted" "$work/vcd-base.err"

# replayed NAME TRACE STATUS [NAME=VALUE...]: TRACE fed to the virtual chip, whose access log
# must hold TRACE's writes (its reads give what the chip's port holds), then decoded with exit
# status STATUS: the virtual chip's transfer log byte for byte, and its count of writes not
# driven in the decoder's words.
replayed() {
  local name=$1 trace=$2 status=$3
  shift 3
  env "$@" VCHIP_LOG="$work/$name.log" VCHIP_TRANSFERS="$work/$name.chip" "$replay" "$library" \
    <"$trace" 2>"$work/$name.replay.err" || fail "$name: replay_trace failed: $(cat "$work/$name.replay.err")"
  grep '^out ' "$work/$name.log" >"$work/$name.accesses"
  grep '^out ' "$trace" >"$work/$name.sent"
  same_file "$work/$name.sent" "$work/$name.accesses"
  run_decode "$name" "$work/$name.log"
  expect_status "$name" "$status"
  same_file "$work/$name.chip" "$work/$name.out"
  sed -n 's/^inpout32: virtual chip: \(.* not driven: .*\)/\1/p' "$work/$name.replay.err" \
    >"$work/$name.chip-undriven"
  [ -s "$work/$name.chip-undriven" ] || fail "$name: the virtual chip drove every write"
  sed -n "s|^lc75824-decode: $work/$name.log: \\(.* not driven: .*\\)|\\1|p" "$work/$name.err" \
    >"$work/$name.undriven"
  same_file "$work/$name.chip-undriven" "$work/$name.undriven"
}

# Bit 5 set from the end of transfer 2 to the end of transfer 3 (the tool's own run at 0x378):
# transfer 3 never reaches the chip, and the lines it leaves meet transfer 4.
read -r from to < <(awk -F'[ ,:-]+' '$1 == "transfer" && ($2 == 2 || $2 == 3) { print $5 }' \
  "$work/0x378.chip" | paste -sd' ')
awk -v from="$from" -v to="$to" '
  { print }
  /^out 0x0378 / { ++writes
    if (writes == from) print "out 0x037a 0x0020"
    if (writes == to) print "out 0x037a 0x0000" }' "$work/0x378.log" >"$work/reversed.trace"
replayed reversed "$work/reversed.trace" 0
[ "$(grep -c '^transfer ' "$work/reversed.chip")" -eq 6 ] ||
  fail "bit 5 around transfer 3: the virtual chip saw $(grep -c '^transfer ' "$work/reversed.chip") transfers, not 6"

# The port's control register starting with bit 5 set (VCHIP_CONTROL), never cleared: the log
# says so at its head, and no write reaches the chip, which is no pass (status 1).
replayed control-at-load "$work/0x378.log" 1 VCHIP_CONTROL=0x20
grep -qx "lc75824-decode: $work/control-at-load.log: no transfer: CE never rose: no data-register write of the trace reached the chip" "$work/control-at-load.err" ||
  fail "VCHIP_CONTROL=0x20: no transfer not said: $(cat "$work/control-at-load.err")"
[ "$(head -n 1 "$work/control-at-load.log")" = "# control 0x0020" ] ||
  fail "VCHIP_CONTROL=0x20: the access log starts with $(head -n 1 "$work/control-at-load.log")"
[ "$(grep -c '^transfer ' "$work/control-at-load.chip")" -eq 0 ] ||
  fail "VCHIP_CONTROL=0x20: the chip saw transfers"
echo "port traces at 0x378, 0x278, 0xD010 and 0xFFF8, unsaid bases refused then given, a QEMU trace of a card, and writes not driven, decoded as the virtual chip logged"
