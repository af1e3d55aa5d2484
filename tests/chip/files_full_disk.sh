# A full disk (a 64 KiB tmpfs in a user and mount namespace of the test's own): the waveform's
# write fails mid-session and the panel's next rewrite fails; each is reported once when it
# happens and again at release, the panel keeps its last whole version, and the other outputs
# and the session carry on.
. "$(dirname "$0")/lib.sh"

if ! unshare -rm true 2>/dev/null; then
  echo "SKIPPED: no user namespaces here to mount a small tmpfs in (unshare -rm)"
  exit 77
fi
long=''
for i in $(seq 1 40); do long+="5\n$((i % 7))\n$i\n"; done
long+='200\n'
run_tool "$long" VCHIP_VCD_STEP=10 VCHIP_TRANSFERS="$work/ref.log"
cp "$work/stdout" "$work/ref.stdout"

mkdir -p "$work/disk"
export work tool long
status=0
unshare -rm bash -c '
  mount -t tmpfs -o size=64k none "$work/disk" || exit 2
  printf "%b" "$long" | env VCHIP_VCD_STEP=10 VCHIP_VCD="$work/disk/w.vcd" \
    VCHIP_PANEL_TEXT="$work/disk/p.txt" VCHIP_TRANSFERS="$work/t.log" "$tool" \
    >"$work/stdout" 2>"$work/stderr" || exit $?
  cp "$work/disk/p.txt" "$work/p.txt"
  ls -A "$work/disk" >"$work/disk.list"
' || status=$?
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/stderr")"
same_file "$work/ref.stdout" "$work/stdout"
same_file "$work/ref.log" "$work/t.log"
cat >"$work/expected-stderr" <<END
$notice
inpout32: cannot write $work/disk/w.vcd (VCHIP_VCD): No space left on device
inpout32: cannot write $work/disk/p.txt.tmp (VCHIP_PANEL_TEXT): No space left on device
inpout32: $work/disk/w.vcd (VCHIP_VCD) is incomplete: No space left on device
inpout32: $work/disk/p.txt (VCHIP_PANEL_TEXT) is incomplete: No space left on device
END
same_file "$work/expected-stderr" "$work/stderr"
[ "$(head -c 20 "$work/p.txt")" = "LC75824 virtual chip" ] && tail -n 1 "$work/p.txt" |
  grep -q '^control 0x20' || fail "the panel is not a whole one: $(cat "$work/p.txt")"
printf 'p.txt\nw.vcd\n' | cmp -s - "$work/disk.list" || fail "left on the disk: $(cat "$work/disk.list")"
echo "full disk reported, other outputs complete"
