# The SVG panel after a session is well-formed XML and lights exactly the cells the session
# sent; it is replaced whole, never left as a temporary file.
. "$(dirname "$0")/lib.sh"
command -v xmllint >/dev/null || fail "xmllint is not installed (bash tools/setup.sh)"

# 5: byte 1 = 255 to zone 0; 4: zone 3; 5: byte 6 = 15 (D49..D52) to zone 3, with byte 1 too.
run_tool '5\n1\n255\n4\n3\n5\n6\n15\n200\n' VCHIP_PANEL="$work/panel.svg"
[ "$status" -eq 0 ] || fail "tool exited with $status"
xmllint --noout "$work/panel.svg" || fail "panel.svg is not well-formed"
[ ! -e "$work/panel.svg.tmp" ] || fail "temporary file left behind"
[ "$(grep -c '<rect id="dd[0-3]-d[0-9]*"' "$work/panel.svg")" -eq 208 ] || fail "not 4 x 52 cells"
grep -o '<rect id="dd[0-3]-d[0-9]*" class="lit"' "$work/panel.svg" |
  sed 's/<rect id="\(.*\)" class="lit"/\1/' >"$work/lit"
{
  for bit in $(seq 9 16); do echo "dd0-d$bit"; done
  for bit in $(seq 9 16) 49 50 51 52; do echo "dd3-d$bit"; done
} >"$work/expected"
same_file "$work/expected" "$work/lit"
echo "panel shows $(wc -l <"$work/lit") lit cells"
