# An output file that cannot be opened: the library says which file and why on standard error
# and refuses to load, so the tool prints "Ouverture raté." (é as byte 0xE9) and ends with -1.
. "$(dirname "$0")/lib.sh"

: >"$work/a-file"
for setting in VCHIP_LOG VCHIP_VCD VCHIP_TRANSFERS VCHIP_PANEL VCHIP_PANEL_TEXT; do
  for target in "$work/missing/out" "$work/a-file/out"; do
    run_tool '1\n200\n' "$setting=$target"
    [ "$status" -eq 255 ] || fail "$setting=$target: exit status $status, not 255"
    printf 'Ouverture rat\xe9.\n' >"$work/expected"
    same_file "$work/expected" "$work/stdout"
    [ "$(head -n 1 "$work/stderr")" = "$notice" ] || fail "$setting=$target: no notice first"
    grep -q "^inpout32: cannot open $target ($setting): " "$work/stderr" ||
      fail "$setting=$target: no message naming the file: $(cat "$work/stderr")"
    case $target in
      */missing/*) grep -q "No such file or directory" "$work/stderr" || fail "reason missing" ;;
      *) grep -q "Not a directory" "$work/stderr" || fail "reason missing" ;;
    esac
  done
done

run_tool '200\n' VCHIP_VCD="$work/w.vcd" VCHIP_VCD_STEP=fast
[ "$status" -eq 255 ] || fail "a wrong VCHIP_VCD_STEP loaded the library"
grep -q 'VCHIP_VCD_STEP must be a whole number' "$work/stderr" || fail "no message for the step"
echo "refused as expected"
