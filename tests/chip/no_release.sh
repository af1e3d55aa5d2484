# A process that ends with the library still loaded: every output is complete all the same,
# and a transfer left open is reported as unfinished.
. "$(dirname "$0")/lib.sh"

VCHIP_VCD="$work/w.vcd" VCHIP_VCD_STEP=10 VCHIP_TRANSFERS="$work/transfers.log" \
  VCHIP_PANEL_TEXT="$work/panel.txt" "$no_release" "$vchip" 2>"$work/stderr" ||
  fail "driver failed: $(cat "$work/stderr")"

same_file "$expected/no_release.transfers.log" "$work/transfers.log"
grep -q '^DD 2  ##...... ' "$work/panel.txt" || fail "the latched transfer is not on the panel"
# 1 + 24 + 1 + 192 + 1 writes for the transfer, then 1 + 24 + 1 + 15 for the open one: 260.
[ "$(tail -n 1 "$work/w.vcd")" = "#2610" ] || fail "waveform lacks its closing time stamp"
grep -q 'anomalies, 0 ignored accesses' "$work/stderr" || fail "the open transfer went unreported"
echo "outputs complete without release"
