#!/usr/bin/env bash
# The tool on the virtual LC75824, interactively: installs what is missing, builds into
# build/run, and starts bin/lc75824-test with the virtual chip's panel, transfer log and
# waveform written to out/. Any VCHIP_* setting already in the environment is kept, so
#   VCHIP_LOG=out/access.log bash tools/run.sh
# adds the access log, VCHIP_VCD= turns the waveform off, and VCHIP_VCD_STEP=1000 makes the
# waveform the same from run to run. Installs only what building and running the tool needs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/setup.sh run
mkdir -p out
echo "Building into build/run (log in out/build.log)..." >&2
if ! { cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF -DLC_DECODE=OFF &&
  cmake --build build/run -j "$(nproc)"; } >out/build.log 2>&1; then
  tail -n 30 out/build.log >&2
  echo "Build failed; the whole log is in out/build.log." >&2
  exit 1
fi

# Unset means the default file; set but empty means off, as it does for the library itself.
export VCHIP_PANEL=${VCHIP_PANEL-out/panel.svg}
export VCHIP_PANEL_TEXT=${VCHIP_PANEL_TEXT-out/panel.txt}
export VCHIP_TRANSFERS=${VCHIP_TRANSFERS-out/transfers.log}
export VCHIP_VCD=${VCHIP_VCD-out/waveform.vcd}

absolute() { case $1 in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
show() { printf '  %-20s %s\n' "$1" "$2" >&2; }
more() { printf '  %-20s %s\n' "" "$1" >&2; }
{
  echo
  echo "The LC75824 test tool on a virtual chip (wired to the first parallel port: D0 = DI,"
  echo "D1 = CL, D2 = CE)."
} >&2
if [ -n "${VCHIP_PANEL}${VCHIP_PANEL_TEXT}${VCHIP_TRANSFERS}${VCHIP_VCD}${VCHIP_LOG:-}" ]; then
  echo "What the chip receives goes to these files, in $root:" >&2
else
  echo "Every output is off: nothing of what the chip receives is written." >&2
fi
if [ -n "$VCHIP_PANEL" ]; then
  show "$VCHIP_PANEL" "display memory, DD 0..3 x D1..D52, redrawn after every transfer:"
  more "open file://$(absolute "$VCHIP_PANEL") in a browser, reload to update"
fi
if [ -n "$VCHIP_PANEL_TEXT" ]; then
  show "$VCHIP_PANEL_TEXT" "the same as text:  watch -n 1 cat $VCHIP_PANEL_TEXT"
fi
if [ -n "$VCHIP_TRANSFERS" ]; then
  show "$VCHIP_TRANSFERS" "one line per transfer the chip saw:  tail -f $VCHIP_TRANSFERS"
fi
if [ -n "$VCHIP_VCD" ]; then
  show "$VCHIP_VCD" "CE, CL, DI and the data byte over time, complete once the tool ends:"
  more "gtkwave $VCHIP_VCD portlib/virtual/waveform.gtkw"
  if [ -n "${VCHIP_VCD_STEP:-}" ]; then
    more "pulseview -I vcd -i $VCHIP_VCD"
    more "one data write every $VCHIP_VCD_STEP ns (VCHIP_VCD_STEP), the same from run to run"
  else
    # In real time every nanosecond of the pauses between commands would be a sample: compress
    # keeps PulseView to seconds instead of hours.
    more "pulseview -I vcd:compress=10000 -i $VCHIP_VCD"
  fi
fi
if [ -n "${VCHIP_LOG:-}" ]; then
  show "$VCHIP_LOG" "one line per register access, appended to:  tail -f $VCHIP_LOG"
fi
{
  echo "Enter 200 at the menu to end."
  echo
} >&2
exec build/run/bin/lc75824-test
