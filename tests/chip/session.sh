# End to end: a scripted session of the tool on the virtual chip; the chip's display memory and
# control fields after it (the text panel) are what the session asked for, every transfer was
# latched cleanly, and nothing but the virtual chip's notice was said on standard error.
. "$(dirname "$0")/lib.sh"

# 3: 12 ports, values 5 and 200 | 4: zone 1, 5: byte 5 = 129 | 4: zone 2, 5: byte 6 = 255,
# 5: byte 7 = 99 (never sent) | 4: zone 0, 5: byte 3 = 7 | 2: oscillator stop | 5: byte 1 = 1
session='3\n12\n5\n200\n4\n1\n5\n5\n129\n4\n2\n5\n6\n255\n5\n7\n99\n4\n0\n5\n3\n7\n2\n5\n1\n1\n200\n'
run_tool "$session" VCHIP_TRANSFERS="$work/transfers.log" VCHIP_PANEL_TEXT="$work/panel.txt"
[ "$status" -eq 0 ] || fail "tool exited with $status"
quiet
menu_end=' fin 200\n  choix (tout en decimal) '
tail -c "$(printf "$menu_end" | wc -c)" "$work/stdout" | cmp -s - <(printf "$menu_end") ||
  fail "the session did not end at the menu"
same_file "$expected/session.panel.txt" "$work/panel.txt"

[ "$(grep -c ': latched$' "$work/transfers.log")" -eq 11 ] || fail "not 11 clean latches"
tail -n 1 "$work/transfers.log" >"$work/summary"
echo "end after 2413 writes: 11 transfers, 11 latched; anomalies: none; ignored accesses: 0" \
  >"$work/expected-summary"
same_file "$work/expected-summary" "$work/summary"
echo "display memory as asked"
