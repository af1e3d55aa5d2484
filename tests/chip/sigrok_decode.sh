# The waveform of a real session, decoded by sigrok-cli's SPI decoder (clock CL, data DI, chip
# select CE active high, least significant bit first), gives back the bytes of every transfer
# the session sent; a fixed step makes the file the same from run to run.
. "$(dirname "$0")/lib.sh"
command -v sigrok-cli >/dev/null || fail "sigrok-cli is not installed (bash tools/setup.sh)"

# Start-up, 5: byte 1 = 255 (zone 0), 4: zone 3, 5: byte 6 = 15, 5: byte 2 = 170 (a frame that
# starts with DI high after DD 3), 2: oscillator stop, 200: end.
session='5\n1\n255\n4\n3\n5\n6\n15\n5\n2\n170\n2\n200\n'
run_tool "$session" VCHIP_VCD="$work/a.vcd" VCHIP_VCD_STEP=1000
[ "$status" -eq 0 ] || fail "tool exited with $status: $(cat "$work/stderr")"
run_tool "$session" VCHIP_VCD="$work/b.vcd" VCHIP_VCD_STEP=1000
same_file "$work/a.vcd" "$work/b.vcd"

sigrok-cli -i "$work/a.vcd" \
  -P spi:clk=CL:mosi=DI:cs=CE:cs_polarity=active-high:bitorder=lsb-first:wordsize=8 \
  -A spi=mosi-data >"$work/decoded" 2>"$work/sigrok.err" || fail "sigrok-cli: $(cat "$work/sigrok.err")"
# Eight bytes per transfer: display bytes 0..5, then the low half of byte 6 with the fixed bits
# and control bits 0-1 above it, then control bits 2-7 and the two DD bits.
cat >"$work/expected" <<'BYTES'
00 00 00 00 00 00 00 08
00 FF 00 00 00 00 00 08
00 FF 00 00 00 00 0F C0
00 FF AA 00 00 00 0F C0
00 00 00 00 00 00 00 28
BYTES
sed 's/^spi-1: //' "$work/decoded" | paste -d' ' - - - - - - - - >"$work/actual"
same_file "$work/expected" "$work/actual"
echo "sigrok-cli decoded $(wc -l <"$work/actual") transfers"
