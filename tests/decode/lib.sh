# Shared by lc75824-decode's script tests: arguments and small checks.
#   $1 lc75824-decode, $2 the tool (its virtual chip next to it), $3 a scratch folder,
#   $4 the folder holding the sigrok decoder lc75824, $5 the build tree, $6 make_capture (the
#   hand-made captures), $7 json_check (checks on the JSON records), $8 make_session (hand-made
#   sigrok sessions)
set -euo pipefail
decode=$1
tool=$2
work=$3
decoders=$4
build=$5
make_capture=$6
json_check=$7
make_session=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected
rm -rf "$work"
mkdir -p "$work"
# The sigrok decoder runs from the source tree: leave no byte code there.
export PYTHONDONTWRITEBYTECODE=1

. "$(dirname "${BASH_SOURCE[0]}")/../common/checks.sh"

need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (bash tools/setup.sh)"
}

# run_tool INPUT [NAME=VALUE...]: the tool on the virtual chip with INPUT on its standard input.
run_tool() {
  local input=$1
  shift
  local status=0
  printf '%b' "$input" | env "$@" "$tool" >"$work/tool.stdout" 2>"$work/tool.stderr" || status=$?
  [ "$status" -eq 0 ] || fail "tool exited with $status: $(cat "$work/tool.stderr")"
}

# run_decode NAME ARGS...: lc75824-decode with ARGS; its outputs in $work/NAME.out and
# $work/NAME.err, its exit status in $status.
run_decode() {
  local name=$1
  shift
  status=0
  "$decode" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}

# expect_status NAME WANTED: the last run_decode NAME ended with WANTED.
expect_status() {
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, not $2: $(cat "$work/$1.err")"
}

# scaled STEP UNITS < LOG: a virtual chip's transfer log as a capture's: write n shown as the
# position n × STEP of its waveform in UNITS ("ns" for the waveform, "samples" once sampled),
# the end where the waveform ends, one step after the last write, and no count of ignored
# accesses, which a capture has not.
scaled() {
  awk -v step="$1" -v units="$2" '
    /^transfer [0-9]+, writes [0-9]+-[0-9]+:/ {
      split($4, range, "[-:]")
      sub(/writes [0-9]+-[0-9]+:/, sprintf("%s %.0f-%.0f:", units, range[1] * step, range[2] * step))
    }
    /^end after [0-9]+ writes:/ {
      sub(/after [0-9]+ writes/, sprintf("after %.0f %s", ($3 + 1) * step, units))
      sub(/; ignored accesses: [0-9]+$/, "")
    }
    { print }'
}

# unnumbered < LOG: the log's transfer lines without their positions, whatever their units, for
# captures whose numbering differs (real time); the summary without its end.
unnumbered() {
  sed -E 's/^(transfer [0-9]+), [a-z ]+ [0-9]+-[0-9]+:/\1:/; s/^end after [0-9]+ [a-z ]+:/end:/; s/; ignored accesses: [0-9]+$//'
}
