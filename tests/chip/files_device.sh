# A device node named by a setting is written in place, never renamed over: a panel pointed at
# a copy of /dev/null (char 1,3) leaves it a device. Needs the right to make device nodes.
. "$(dirname "$0")/lib.sh"

if ! mknod "$work/null" c 1 3 2>/dev/null; then
  echo "SKIPPED: cannot make a device node here (mknod needs CAP_MKNOD)"
  exit 77
fi
run_tool '5\n1\n255\n200\n' VCHIP_PANEL="$work/null" VCHIP_PANEL_TEXT="$work/null" \
  VCHIP_VCD="$work/null" VCHIP_TRANSFERS="$work/null"
quiet
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/stderr")"
[ -c "$work/null" ] && [ "$(stat -c '%t,%T' "$work/null")" = 1,3 ] || fail "the device was replaced"
[ ! -e "$work/null.tmp" ] || fail "temporary file made beside a device"
echo "the device is still a device"
