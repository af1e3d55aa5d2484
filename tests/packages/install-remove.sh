#!/usr/bin/env bash
# Both Debian packages as a user meets them: installed with apt-get, their programs run from the
# installed places and compared byte for byte with the build tree's, then removed with dpkg -r,
# after which nothing of them is left, not even dpkg's record of a removed package. Needs root
# (or sudo); a machine where either package is already installed is left alone (status 77).
#   install-remove.sh BUILD LC75824-TEST.deb LC75824-DECODE.deb WORK
. "$(dirname "$0")/../common/checks.sh"
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
tool_deb=$(realpath "$2")
decode_deb=$(realpath "$3")
work=$4
packages=(lc75824-test lc75824-decode)
rm -rf "$work"
mkdir -p "$work"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# known PACKAGE: dpkg has any record of PACKAGE (installed, or removed with its files kept).
known() {
  dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -qv '^un'
}

for p in "${packages[@]}"; do
  if known "$p"; then
    echo "SKIPPED: $p is already known to dpkg on this machine; not touching it" >&2
    exit 77
  fi
done
remove_all() {
  for p in "${packages[@]}"; do
    known "$p" && as_root dpkg --purge "$p" >/dev/null 2>&1
  done
  return 0
}
trap remove_all EXIT

as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "$tool_deb" "$decode_deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt.log")"
[ "$(command -v lc75824-test)" = /usr/bin/lc75824-test ] || fail "lc75824-test is not /usr/bin/lc75824-test on PATH"
[ "$(command -v lc75824-decode)" = /usr/bin/lc75824-decode ] || fail "lc75824-decode is not on PATH"

# run NAME PROGRAM...: a session of tests/e2e/sessions on the virtual chip, its standard output,
# transfer log and (stepped, so reproducible) waveform in $work/NAME.*
session=$source_dir/tests/e2e/sessions/fixed_ports.in
run() {
  local name=$1 status=0
  shift
  env VCHIP_TRANSFERS="$work/$name.transfers" VCHIP_VCD="$work/$name.vcd" VCHIP_VCD_STEP=1000 \
    "$@" <"$session" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$work/$name.err")"
}
# The README's command for the virtual chip after the package, and the build tree's tool, which
# loads the virtual chip beside it.
run installed env LD_LIBRARY_PATH=/usr/lib/lc75824-test/virtual lc75824-test
run built "$build/bin/lc75824-test"
for output in out transfers vcd err; do
  same_file "$work/built.$output" "$work/installed.$output"
done
grep -q 'virtual chip' "$work/installed.err" || fail "the installed virtual chip did not say so"

# Without LD_LIBRARY_PATH the installed tool loads the hardware port. Where there is no parallel
# port (or it is not ours) it cannot open it: "Ouverture raté." and status 255.
if [ ! -e /dev/parport0 ]; then
  status=0
  lc75824-test </dev/null >"$work/hardware.out" 2>"$work/hardware.err" || status=$?
  printf 'Ouverture rat\xe9.\n' >"$work/hardware.want"
  same_file "$work/hardware.want" "$work/hardware.out"
  [ "$status" -eq 255 ] || fail "the hardware port without a port: status $status"
  ! grep -q 'virtual chip' "$work/hardware.err" || fail "without LD_LIBRARY_PATH the tool loaded the virtual chip"
fi

# The installed decoder reads the installed tool's waveform as the build tree's does.
decode() {
  local name=$1 status=0
  shift
  "$@" "$work/installed.vcd" >"$work/$name.decoded" 2>"$work/$name.decoded-err" || status=$?
  echo "$status" >"$work/$name.decoded-status"
}
decode installed lc75824-decode
decode built "$build/bin/lc75824-decode"
for output in decoded decoded-err decoded-status; do
  same_file "$work/built.$output" "$work/installed.$output"
done
[ -s "$work/installed.decoded" ] || fail "lc75824-decode printed nothing for the session"

# The sigrok decoder where the package put it.
if command -v sigrok-cli >/dev/null; then
  SIGROKDECODE_DIR=/usr/share/lc75824-test/sigrokdecode sigrok-cli -L >"$work/sigrok.list" 2>&1
  grep -q '^ *lc75824 ' "$work/sigrok.list" || fail "sigrok-cli does not list the installed lc75824 decoder"
fi

# dpkg -r, as a user removes them: no record is left (a postrm or a conffile would keep the
# package in the "rc" state), and no file or folder of theirs.
dpkg-deb -c "$tool_deb" | awk '{print substr($6, 2)}' >"$work/paths"
dpkg-deb -c "$decode_deb" | awk '{print substr($6, 2)}' >>"$work/paths"
as_root dpkg -r lc75824-decode lc75824-test >"$work/remove.log" 2>&1 ||
  fail "dpkg -r: $(cat "$work/remove.log")"
for p in "${packages[@]}"; do
  ! known "$p" || fail "$p is still known to dpkg after dpkg -r: $(dpkg-query -W -f='${db:Status-Abbrev}' "$p")"
done
while read -r path; do
  case $path in
    */lc75824*) [ ! -e "$path" ] || fail "$path is left after dpkg -r" ;;
  esac
done <"$work/paths"
echo "packages: installed with apt-get, ran as the build tree's programs do, removed with dpkg -r leaving nothing"
