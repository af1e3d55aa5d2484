# The checks every script test uses; sourced by each suite's lib.sh.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# same_file EXPECTED ACTUAL: byte for byte, with a diff on failure.
same_file() {
  if ! cmp -s "$1" "$2"; then
    diff -u "$1" "$2" >&2 || true
    fail "$2 differs from $1"
  fi
}
