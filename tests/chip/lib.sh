# Shared by the chip's script tests: arguments and small checks.
#   $1 the tool, $2 the virtual port library, $3 the no-release driver, $4 a scratch folder,
#   $5 the folder of expected files, $6 the runner that gives a command a terminal.
set -euo pipefail
tool=$1
vchip=$2
no_release=$3
work=$4
expected=$5
on_terminal=$6
rm -rf "$work"
mkdir -p "$work"

. "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

# What the virtual chip says on standard error at every load, before anything else.
notice='inpout32: virtual chip: a simulated port and LC75824, no hardware is driven'

# quiet: standard error held the notice and nothing more.
quiet() {
  [ "$(cat "$work/stderr")" = "$notice" ] || fail "standard error is not just the notice: $(cat "$work/stderr")"
}

# run_tool INPUT [NAME=VALUE...]: the tool on the virtual chip with INPUT on its standard
# input; sets $status, and leaves its outputs in $work/stdout and $work/stderr.
run_tool() {
  local input=$1
  shift
  status=0
  printf '%b' "$input" | env "$@" "$tool" >"$work/stdout" 2>"$work/stderr" || status=$?
}
