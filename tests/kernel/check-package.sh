#!/usr/bin/env bash
# Checks the Debian packages cpack made: exactly the files each should carry, dependencies
# computed from the binaries, no maintainer script, a machine-readable copyright under GPL-3+, a
# man page whose paths are the package's own, an installed tool that finds the hardware port
# through its RUNPATH, and lintian with neither errors nor warnings.
#   check-package.sh LC75824-TEST.deb [LC75824-DECODE.deb]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
faults=0
fault() { echo "package: $*" >&2; faults=$((faults + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# check_files DEB EXPECTED: the package's files (no folders), sorted, are EXPECTED.
check_files() {
  local files
  files=$(dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sort)
  [ "$files" = "$2" ] || fault "$(basename "$1") carries
$files
instead of
$2"
}

# check_common DEB NAME: what every package of the project has in common. Unpacks it into
# $scratch/NAME.
check_common() {
  local deb=$1 name=$2 tree=$scratch/$2 control copyright page warnings lint
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] ||
    fault "$(basename "$deb") is the package '$(dpkg-deb -f "$deb" Package)', not $name"
  case $(dpkg-deb -f "$deb" Depends) in
  *"libc6 (>= "*"libgcc-s1 (>= "*"libstdc++6 (>= "*) ;;
  *) fault "$name: Depends '$(dpkg-deb -f "$deb" Depends)' does not name libc6, libgcc-s1 and libstdc++6 with versions (not computed?)" ;;
  esac
  # Maintainer scripts keep a removed package in dpkg's "rc" state; the project needs none.
  control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
  [ "$control" = "control md5sums " ] || fault "$name: control files are '$control', not only control and md5sums"

  dpkg-deb -x "$deb" "$tree"
  copyright=$tree/usr/share/doc/$name/copyright
  if [ -f "$copyright" ]; then
    head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fault "$name: the copyright file is not in the machine-readable format"
    grep -qx 'License: GPL-3+' "$copyright" || fault "$name: the copyright file does not give GPL-3+"
    grep -q '/usr/share/common-licenses/GPL-3' "$copyright" ||
      fault "$name: the copyright file does not point to the licence's text"
  fi

  # Every man page: no placeholder left, no groff warning, and every project path it names is
  # one the package carries.
  for page in "$tree"/usr/share/man/man1/*.1.gz; do
    [ -f "$page" ] || continue
    zcat "$page" >"$scratch/page"
    ! grep -n '@[A-Za-z_]*@' "$scratch/page" || fault "$name: $(basename "$page") keeps a placeholder"
    warnings=$(groff -t -man -ww -z "$scratch/page" 2>&1)
    [ -z "$warnings" ] || fault "$name: groff warns about $(basename "$page"):
$warnings"
    for path in $(grep -o '/usr/[A-Za-z0-9_./-]*lc75824[A-Za-z0-9_./-]*' "$scratch/page" | sort -u); do
      [ -e "$tree$path" ] || fault "$name: $(basename "$page") names $path, which the package does not carry"
    done
  done

  # lintian refuses to be quiet about running as root; its E: and W: lines are what count.
  lint=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^(E|W):' || true)
  [ -z "$lint" ] || fault "lintian:
$lint"
}

tool=$1
check_files "$tool" './usr/bin/lc75824-test
./usr/lib/lc75824-test/libinpout32.so
./usr/lib/lc75824-test/virtual/libinpout32.so
./usr/share/doc/lc75824-test/README.md.gz
./usr/share/doc/lc75824-test/changelog.gz
./usr/share/doc/lc75824-test/copyright
./usr/share/lc75824-test/sigrokdecode/lc75824/__init__.py
./usr/share/lc75824-test/sigrokdecode/lc75824/pd.py
./usr/share/man/man1/lc75824-test.1.gz'
check_common "$tool" lc75824-test
case $(dpkg-deb -f "$tool" Depends) in
*sigrok*) fault "lc75824-test depends on libsigrok: $(dpkg-deb -f "$tool" Depends)" ;;
esac
runpath=$(readelf -d "$scratch/lc75824-test/usr/bin/lc75824-test" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/lc75824-test' ] || fault "the tool's RUNPATH is '$runpath'"
zcat "$scratch/lc75824-test/usr/share/man/man1/lc75824-test.1.gz" >"$scratch/page"
for section in MENU ENVIRONMENT FILES 'EXIT STATUS' WIRING; do
  grep -q "^\.SH $section" "$scratch/page" || fault "the man page has no $section section"
done
summary="$(basename "$tool") carries the tool, both port libraries, the sigrok decoder, the man page and the README; depends on $(dpkg-deb -f "$tool" Depends)"

if [ $# -ge 2 ]; then
  decode=$2
  decode_files='./usr/bin/lc75824-decode
./usr/share/doc/lc75824-decode/changelog.gz
./usr/share/doc/lc75824-decode/copyright'
  # The decoder's man page comes with its sources.
  [ -f "$source_dir/decode/lc75824-decode.1" ] &&
    decode_files=$(printf '%s\n./usr/share/man/man1/lc75824-decode.1.gz' "$decode_files" | sort)
  check_files "$decode" "$decode_files"
  check_common "$decode" lc75824-decode
  case $(dpkg-deb -f "$decode" Depends) in
  *"libsigrokcxx"*) ;;
  *) fault "lc75824-decode does not depend on libsigrok's C++ library: $(dpkg-deb -f "$decode" Depends)" ;;
  esac
  summary="$summary
package: $(basename "$decode") carries lc75824-decode; depends on $(dpkg-deb -f "$decode" Depends)"
fi

[ "$faults" -eq 0 ] || exit 1
echo "package: $summary"
