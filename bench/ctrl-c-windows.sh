#!/usr/bin/env bash
# How long the Windows build takes under Wine to end after Ctrl+C while it waits at the zone
# prompt, for each kind of input that never ends by itself: a pipe its writer keeps open, and
# the console, the entries typed as key events. Each figure is the console_event fixture's
# (tests/wine/fixtures) time from GenerateConsoleCtrlEvent to the tool's end, over RUNS runs
# (default 20): the median and the largest.
# Usage: bash bench/ctrl-c-windows.sh   (after bash tools/test.d/30-windows.sh, whose cross
# builds, fixtures and 32-bit prefix it uses)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-20}
win=build/windows
for f in "$win/bin/lc75824-test.exe" "$win/bin/virtual-chip/inpout32.dll" \
  "$win/fixtures/bin/console_event.exe"; do
  [ -f "$f" ] || { echo "$f is missing: run bash tools/test.d/30-windows.sh first" >&2; exit 1; }
done
export WINEPREFIX=$root/$win/wine-prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY
[ -d "$WINEPREFIX" ] || { echo "no prefix $WINEPREFIX: run bash tools/test.d/30-windows.sh first" >&2; exit 1; }
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p

work=$root/build/bench-ctrl-c
rm -rf "$work"
mkdir -p "$work"
cp "$win/bin/lc75824-test.exe" "$win/bin/virtual-chip/inpout32.dll" "$work/"
printf '5\r\n1\r\n255\r\n4\r\n' >"$work/entries.txt"
# The fixture generates the event once the tool's output is all that these entries show.
bytes=$(WINEDEBUG=-all wine "$work/lc75824-test.exe" <"$work/entries.txt" 2>/dev/null | wc -c)

for kind in pipe console; do
  times=()
  for _ in $(seq "$runs"); do
    cmd="wine $win/fixtures/bin/console_event.exe c Z:$work/lc75824-test.exe $kind Z:$work/entries.txt Z:$work/out.txt Z:$work/report.txt $bytes 300"
    if [ "$kind" = console ]; then
      script -qec "$cmd" /dev/null >/dev/null
    else
      $cmd >/dev/null
    fi
    report=$(cat "$work/report.txt")
    case $report in
      "exit 0xc000013a after "*) times+=("$(echo "$report" | awk '{print $4}')") ;;
      *) echo "$kind: $report" >&2; exit 1 ;;
    esac
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
  largest=$(echo "$sorted" | tail -1)
  echo "Ctrl+C at the zone prompt, input $kind: median $median ms, largest $largest ms ($runs runs)"
done
