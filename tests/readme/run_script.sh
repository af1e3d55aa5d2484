# tools/run.sh as the README describes it: each VCHIP_* output that is unset gets its file in
# out/, one set to empty is off, and every output that is on (VCHIP_LOG included) is listed on
# standard error before the menu. Runs in a scratch copy of the source tree, so the build it
# makes (build/run) is the copy's.
#   $1 the source tree, $2 a scratch folder
. "$(dirname "$0")/lib.sh"
source_dir=$1
work=$2
rm -rf "$work"
copy_source "$source_dir" "$work/tree"
tree=$work/tree

# run NAME VAR=VALUE...: the script with a session that only ends; the settings named are added
# to an environment without any VCHIP_* setting.
run() {
  local name=$1 status=0
  shift
  rm -rf "$tree/out"
  printf '200\n' | env -u VCHIP_LOG -u VCHIP_VCD -u VCHIP_VCD_STEP -u VCHIP_TRANSFERS \
    -u VCHIP_PANEL -u VCHIP_PANEL_TEXT -u LD_LIBRARY_PATH "$@" bash "$tree/tools/run.sh" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status: $(tail -n 20 "$work/$name.err")"
  grep -q 'choix (tout en decimal)' "$work/$name.out" || fail "$name: the tool did not start"
  (cd "$tree/out" && ls) >"$work/$name.files"
}
# written NAME FILE... / not_written NAME FILE...: files in out/ after the run
written() {
  local name=$1
  shift
  for file in "$@"; do
    [ -s "$tree/out/$file" ] || fail "$name: out/$file not written ($(tr '\n' ' ' <"$work/$name.files"))"
  done
}
not_written() {
  local name=$1
  shift
  for file in "$@"; do
    [ ! -e "$tree/out/$file" ] || fail "$name: out/$file written although its setting is empty"
  done
}
# listed NAME FILE... / not_listed NAME FILE...: files named in the list before the menu
listed() {
  local name=$1
  shift
  for file in "$@"; do
    grep -q "^  out/$file " "$work/$name.err" || fail "$name: out/$file not listed: $(cat "$work/$name.err")"
  done
}
not_listed() {
  local name=$1
  shift
  for file in "$@"; do
    ! grep -q "out/$file" "$work/$name.err" || fail "$name: out/$file listed although off"
  done
}

run defaults
written defaults panel.svg panel.txt transfers.log waveform.vcd
listed defaults panel.svg panel.txt transfers.log waveform.vcd
not_written defaults access.log

run some-off VCHIP_VCD= VCHIP_PANEL= VCHIP_LOG=out/access.log
written some-off panel.txt transfers.log access.log
not_written some-off waveform.vcd panel.svg
listed some-off panel.txt transfers.log access.log
not_listed some-off waveform.vcd panel.svg

run all-off VCHIP_VCD= VCHIP_PANEL= VCHIP_PANEL_TEXT= VCHIP_TRANSFERS= VCHIP_LOG=
not_written all-off waveform.vcd panel.svg panel.txt transfers.log access.log
grep -q 'Every output is off' "$work/all-off.err" || fail "all-off: not said: $(cat "$work/all-off.err")"

run chosen VCHIP_VCD=out/chosen.vcd VCHIP_VCD_STEP=1000
written chosen chosen.vcd
listed chosen chosen.vcd
grep -q 'VCHIP_VCD_STEP' "$work/chosen.err" || fail "chosen: the step is not mentioned"
echo "tools/run.sh: defaults, empty settings and the list before the menu as described"
