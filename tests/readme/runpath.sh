# The current directory never supplies code to the tool: no RUNPATH (or RPATH) entry of a binary
# the build makes, or of an installed one, is empty (the dynamic loader reads an empty entry as
# the current directory) or relative; and the tool, started from a folder holding look-alikes of
# the libraries it loads, loads none of them.
#   $1 the build tree, $2 the list of binaries it makes, $3 the tool, $4 a scratch folder
set -euo pipefail
build=$1
list=$2
tool=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check_search_path FILE: every RUNPATH and RPATH entry is absolute or starts with $ORIGIN.
check_search_path() {
  local file=$1 tag whole value entry
  while read -r tag whole; do
    value=$whole
    # Split on ':' keeping empty fields, a trailing one included.
    while :; do
      entry=${value%%:*}
      case $entry in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '')
          fail "$file: empty $tag entry (the current directory) in [$whole]"
          break
          ;;
        *)
          fail "$file: relative $tag entry '$entry' in [$whole]"
          break
          ;;
      esac
      [ "$entry" = "$value" ] && break
      value=${value#*:}
    done
  done < <(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)) *Library r[a-z]*path: \[\(.*\)\]$/\1 \2/p')
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# Built binaries.
count=0
while read -r file; do
  [ -n "$file" ] || continue
  if [ ! -f "$file" ]; then
    fail "$file: listed as built but missing (build the whole tree first)"
    continue
  fi
  check_search_path "$file"
  count=$((count + 1))
done <"$list"
[ "$count" -gt 0 ] || fail "no built binaries listed in $list"
echo "built binaries checked: $count"

# Installed binaries.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; exit 1; }
count=0
while read -r file; do
  is_elf "$file" || continue
  check_search_path "$file"
  count=$((count + 1))
done < <(find "$prefix" -type f)
echo "installed binaries checked: $count"
installed_tool=$prefix/bin/lc75824-test
runpath=$(readelf -d "$installed_tool" | sed -n 's/.*(RUNPATH) *Library runpath: \[\(.*\)\]$/\1/p')
[ "$runpath" = '$ORIGIN/../lib/lc75824-test' ] ||
  fail "installed tool's RUNPATH is [$runpath], not [\$ORIGIN/../lib/lc75824-test]"

# A folder holding a look-alike of every library the tool needs (not a library at all: loading
# one ends the start with an error) and a working port library under the name the tool loads
# (the virtual chip: loading it would show the menu where the tool should fail to open the port).
bogus=$work/bogus
mkdir -p "$bogus" "$work/clean" "$work/lone"
readelf -d "$tool" | sed -n 's/.*(NEEDED) *Shared library: \[\(.*\)\]$/\1/p' |
  while read -r needed; do echo "not a library" >"$bogus/$needed"; done
[ -f "$bogus/libc.so.6" ] || fail "the tool does not name libc.so.6 (check the look-alikes)"
cp "$(dirname "$tool")/libinpout32.so" "$bogus/libinpout32.so"
# The tool alone in a folder, with no port library beside it.
cp "$tool" "$work/lone/lc75824-test"

session='1\n5\n1\n255\n200\n'
# run NAME FOLDER COMMAND...: the session from FOLDER; output and status in $work/NAME.*
run() {
  local name=$1 folder=$2 status=0
  shift 2
  (cd "$folder" && printf '%b' "$session" | "$@" >"$work/$name.out" 2>"$work/$name.err") ||
    status=$?
  echo "$status" >"$work/$name.status"
}
# same NAME REFERENCE: the same output and status as the run from a clean folder.
same() {
  if ! cmp -s "$work/$2.out" "$work/$1.out" || ! cmp -s "$work/$2.status" "$work/$1.status"; then
    fail "$1: differs from $2 (status $(cat "$work/$1.status"), not $(cat "$work/$2.status")):" \
      "$(head -c 300 "$work/$1.err")"
  fi
}

run tool-clean "$work/clean" "$tool"
[ "$(cat "$work/tool-clean.status")" = 0 ] || fail "the tool failed from a clean folder"
grep -q 'choix (tout en decimal)' "$work/tool-clean.out" || fail "no menu from a clean folder"
run tool-bogus "$bogus" "$tool"
same tool-bogus tool-clean

run lone-clean "$work/clean" "$work/lone/lc75824-test"
printf 'Ouverture rat\xe9.\n' | cmp -s - "$work/lone-clean.out" ||
  fail "the tool without a port library beside it did not refuse to start"
run lone-bogus "$bogus" "$work/lone/lc75824-test"
same lone-bogus lone-clean

run installed-bogus "$bogus" env LD_LIBRARY_PATH="$prefix/lib/lc75824-test/virtual" "$installed_tool"
same installed-bogus tool-clean

# The same runs traced: no library is looked for by a relative name or in the folder.
if ! strace -f -o /dev/null true 2>/dev/null; then
  echo "SKIP: strace cannot trace here; the look-alike runs above passed" >&2
  [ "$failures" -eq 0 ] || exit 1
  exit 77
fi
traced() {
  local name=$1
  shift
  (cd "$bogus" && printf '%b' "$session" | ASAN_OPTIONS=detect_leaks=0 \
    strace -f -qq -e trace=%file -o "$work/$name.strace" "$@" >/dev/null 2>&1) || true
  if grep -E "\"([^/\"][^\"]*)?\.so(\.[0-9]+)*\"|\"$bogus/" "$work/$name.strace" >"$work/$name.hits"; then
    fail "$name: looked in the current folder: $(head -n 3 "$work/$name.hits")"
  fi
}
traced tool-bogus "$tool"
traced lone-bogus "$work/lone/lc75824-test"
traced installed-bogus env LD_LIBRARY_PATH="$prefix/lib/lc75824-test/virtual" "$installed_tool"

[ "$failures" -eq 0 ] || exit 1
echo "no binary searches the current folder"
