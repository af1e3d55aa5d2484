# What each kind of file named by a setting gets: a symbolic link is followed and stays a link,
# a FIFO, terminal or device is written in place (never renamed over), /dev/stdout and
# /dev/stderr show the panel and the transfer log live, a device that refuses the data (/dev/full) is reported
# once when it fails and again at release while the other outputs carry on, and a refused load
# leaves no file it created and changes none that were there.
. "$(dirname "$0")/lib.sh"

# 5: byte 1 = 255 | 4: zone 2 | 5: byte 6 = 15
session='5\n1\n255\n4\n2\n5\n6\n15\n200\n'
run_tool "$session" VCHIP_VCD_STEP=10 VCHIP_VCD="$work/ref.vcd" \
  VCHIP_TRANSFERS="$work/ref.log" VCHIP_PANEL="$work/ref.svg" VCHIP_PANEL_TEXT="$work/ref.txt"
quiet
[ "$status" -eq 0 ] || fail "reference run: $status $(cat "$work/stderr")"
cp "$work/stdout" "$work/ref.stdout"

# is_link NAME TARGET: NAME is still a symbolic link to TARGET.
is_link() {
  [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ] || fail "$1 is no longer a link to $2"
}

echo "-- links to regular files, and links to nowhere"
mkdir -p "$work/real"
for name in w.vcd t.log p.svg p.txt; do
  printf 'old\n' >"$work/real/$name"
  ln -s "real/$name" "$work/$name"
  ln -s "real/new-$name" "$work/dangling-$name" # relative to the link's folder
done
run_tool "$session" VCHIP_VCD_STEP=10 VCHIP_VCD="$work/w.vcd" VCHIP_TRANSFERS="$work/t.log" \
  VCHIP_PANEL="$work/p.svg" VCHIP_PANEL_TEXT="$work/p.txt"
quiet
[ "$status" -eq 0 ] || fail "links: $status $(cat "$work/stderr")"
run_tool "$session" VCHIP_VCD_STEP=10 VCHIP_VCD="$work/dangling-w.vcd" \
  VCHIP_TRANSFERS="$work/dangling-t.log" VCHIP_PANEL="$work/dangling-p.svg" \
  VCHIP_PANEL_TEXT="$work/dangling-p.txt"
quiet
[ "$status" -eq 0 ] || fail "dangling: $status $(cat "$work/stderr")"
for name in w.vcd t.log p.svg p.txt; do
  is_link "$work/$name" "real/$name"
  is_link "$work/dangling-$name" "real/new-$name"
  ext=${name#*.}
  reference=$work/ref.$ext
  [ "$name" = t.log ] && reference=$work/ref.log
  same_file "$reference" "$work/real/$name"
  same_file "$reference" "$work/real/new-$name"
done
[ -z "$(find "$work" -name '*.tmp')" ] || fail "temporary file left behind"

echo "-- a link to /dev/null stays a link, /dev/null stays a device"
ln -s /dev/null "$work/null-link"
run_tool "$session" VCHIP_PANEL="$work/null-link" VCHIP_PANEL_TEXT="$work/null-link" \
  VCHIP_TRANSFERS="$work/null-link"
quiet
[ "$status" -eq 0 ] || fail "null link: $status $(cat "$work/stderr")"
is_link "$work/null-link" /dev/null
[ -c /dev/null ] || fail "/dev/null is no longer a device"

echo "-- FIFOs are written in place"
mkfifo "$work/panel.fifo" "$work/log.fifo"
cat "$work/panel.fifo" >"$work/fifo-panel.txt" &
panel_reader=$!
cat "$work/log.fifo" >"$work/fifo-log.txt" &
log_reader=$!
run_tool "$session" VCHIP_PANEL_TEXT="$work/panel.fifo" VCHIP_TRANSFERS="$work/log.fifo"
wait "$panel_reader" "$log_reader"
quiet
[ "$status" -eq 0 ] || fail "fifo: $status $(cat "$work/stderr")"
[ -p "$work/panel.fifo" ] && [ -p "$work/log.fifo" ] || fail "a FIFO was replaced"
same_file "$work/ref.log" "$work/fifo-log.txt"
# The power-on panel and one per latch (3 latches), each whole, the last equal to the file's.
[ "$(grep -c '^LC75824 virtual chip: display memory' "$work/fifo-panel.txt")" -eq 4 ] ||
  fail "not 4 panels through the FIFO"
tail -n "$(wc -l <"$work/ref.txt")" "$work/fifo-panel.txt" | cmp -s - "$work/ref.txt" ||
  fail "the last panel through the FIFO differs from the file's"

echo "-- a FIFO whose reader goes: that output fails, the session and the others go on"
mkfifo "$work/gone.fifo" "$work/input.fifo"
exec 3<>"$work/gone.fifo" # a reader, so that the tool's open does not wait for one
status=0
env VCHIP_PANEL_TEXT="$work/gone.fifo" VCHIP_TRANSFERS="$work/gone-log.txt" "$tool" \
  <"$work/input.fifo" >"$work/stdout" 2>"$work/stderr" 3<&- &
pid=$!
exec 4>"$work/input.fifo"
# The power-on panel and the start-up transfer's are written before the menu; then the reader
# goes, and the session's latches find no one.
for _ in $(seq 1 200); do grep -q 'choix' "$work/stdout" && break; sleep 0.05; done
exec 3<&-
printf '%b' "$session" >&4
exec 4>&-
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "reader gone: status $status (a SIGPIPE ended the tool?)"
same_file "$work/ref.log" "$work/gone-log.txt"
cat >"$work/expected-stderr" <<END
$notice
inpout32: cannot write $work/gone.fifo (VCHIP_PANEL_TEXT): Broken pipe
inpout32: $work/gone.fifo (VCHIP_PANEL_TEXT) is incomplete: Broken pipe
END
same_file "$work/expected-stderr" "$work/stderr"

echo "-- /dev/stdout shows the panel, /dev/stderr carries the transfer log"
run_tool "$session" VCHIP_PANEL_TEXT=/dev/stdout VCHIP_TRANSFERS=/dev/stderr
[ "$status" -eq 0 ] || fail "stdout/stderr: status $status"
{ echo "$notice"; cat "$work/ref.log"; } >"$work/notice-and-log"
same_file "$work/notice-and-log" "$work/stderr"
grep -q 'DD 2  ........ ........ ........ ........ ........ ........ ####' "$work/stdout" ||
  fail "the panel is not on standard output"
[ "$(grep -o 'LC75824 virtual chip: display memory' "$work/stdout" | wc -l)" -eq 4 ] ||
  fail "not 4 panels on standard output"

echo "-- a terminal is written in place"
# The tool gets a terminal of its own; the panel goes to that terminal by its name.
if "$on_terminal" "$work/typescript" true; then
  printf '%b' "$session" >"$work/session.in"
  export tool work
  "$on_terminal" "$work/typescript" \
    bash -c 'VCHIP_PANEL_TEXT=$(tty) "$tool" <"$work/session.in" >/dev/null' ||
    fail "the session on a terminal failed"
  [ "$(grep -ac 'LC75824 virtual chip: display memory' "$work/typescript")" -eq 4 ] ||
    fail "not 4 panels on the terminal: $(cat "$work/typescript")"
  grep -aq 'cannot' "$work/typescript" && fail "a message on the terminal: $(cat "$work/typescript")"
else
  echo "SKIPPED (terminal case only): no terminal can be opened here"
fi

echo "-- a device that refuses the data: reported once, when it happens and at release"
# 40 transfers fill the waveform's 64 KiB buffer about half-way, so the write fails mid-session:
# the message comes before the last transfers in the live log on standard error.
long=''
for i in $(seq 1 40); do long+="5\n$((i % 7))\n$i\n"; done
long+='200\n'
run_tool "$long" VCHIP_VCD_STEP=10 VCHIP_TRANSFERS="$work/full-ref.log"
cp "$work/stdout" "$work/full-ref.stdout"
run_tool "$long" VCHIP_VCD_STEP=10 VCHIP_VCD=/dev/full VCHIP_TRANSFERS=/dev/stderr \
  VCHIP_LOG="$work/full-access.log" VCHIP_PANEL_TEXT="$work/full-panel.txt"
[ "$status" -eq 0 ] || fail "full: status $status"
same_file "$work/full-ref.stdout" "$work/stdout"
failure='inpout32: cannot write /dev/full (VCHIP_VCD): No space left on device'
summary='inpout32: /dev/full (VCHIP_VCD) is incomplete: No space left on device'
[ "$(grep -cxF "$failure" "$work/stderr")" -eq 1 ] || fail "not one failure message: $(cat "$work/stderr")"
[ "$(grep -cxF "$summary" "$work/stderr")" -eq 1 ] || fail "not one summary line"
at=$(grep -nxF "$failure" "$work/stderr" | cut -d: -f1)
[ "$at" -gt 5 ] && [ "$at" -lt 35 ] || fail "the failure was not reported when it happened (line $at)"
[ "$(tail -n 1 "$work/stderr")" = "$summary" ] || fail "the summary is not last"
[ "$(head -n 1 "$work/stderr")" = "$notice" ] || fail "the notice is not first"
grep -vxF -e "$notice" -e "$failure" -e "$summary" "$work/stderr" >"$work/full-log"
same_file "$work/full-ref.log" "$work/full-log"
# The open's read of the control register, then the data writes.
[ "$(wc -l <"$work/full-access.log")" -eq $((1 + 220 + 40 * 219)) ] || fail "access log incomplete"
grep -q '^control 0x20' "$work/full-panel.txt" || fail "panel incomplete"

echo "-- a refused load creates nothing and changes nothing"
mkdir -p "$work/refused"
printf 'out 0x0378 0x0001\n' >"$work/refused/access.log"
printf 'an old transfer log\n' >"$work/refused/transfers.log"
cp "$work/refused/access.log" "$work/refused/access.before"
cp "$work/refused/transfers.log" "$work/refused/transfers.before"
for last in VCHIP_PANEL VCHIP_PANEL_TEXT; do
  run_tool '5\n1\n1\n200\n' VCHIP_LOG="$work/refused/access.log" \
    VCHIP_TRANSFERS="$work/refused/transfers.log" VCHIP_VCD="$work/refused/new.vcd" \
    VCHIP_PANEL="$work/refused/new.svg" "$last=$work/refused/missing/p"
  [ "$status" -eq 255 ] || fail "refused ($last): status $status"
  same_file "$work/refused/access.before" "$work/refused/access.log"
  same_file "$work/refused/transfers.before" "$work/refused/transfers.log"
  [ "$(ls "$work/refused" | sort | tr '\n' ' ')" = \
    "access.before access.log transfers.before transfers.log " ] ||
    fail "refused ($last) left: $(ls "$work/refused")"
done
rm "$work/refused/access.log"
run_tool '200\n' VCHIP_LOG="$work/refused/access.log" VCHIP_VCD_STEP=0
[ "$status" -eq 255 ] && [ ! -e "$work/refused/access.log" ] || fail "refused step left an access log"
run_tool '200\n' VCHIP_LOG="$work/refused/access.log" VCHIP_VCD="$work/refused/missing/w"
[ "$status" -eq 255 ] && [ ! -e "$work/refused/access.log" ] || fail "refused load left an access log"
ln -s loop-b "$work/refused/loop-a"
ln -s loop-a "$work/refused/loop-b"
for setting in VCHIP_LOG VCHIP_VCD VCHIP_TRANSFERS VCHIP_PANEL VCHIP_PANEL_TEXT; do
  run_tool '200\n' "$setting=$work/refused/loop-a"
  [ "$status" -eq 255 ] || fail "$setting on a link loop: status $status"
  grep -qxF "inpout32: cannot open $work/refused/loop-a ($setting): Too many levels of symbolic links" \
    "$work/stderr" || fail "$setting on a link loop: $(cat "$work/stderr")"
done
[ "$(ls "$work/refused" | wc -l)" -eq 5 ] || fail "a link loop left: $(ls "$work/refused")"
echo "every kind of file as expected"
