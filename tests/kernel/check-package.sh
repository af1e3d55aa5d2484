#!/usr/bin/env bash
# Checks the Debian package cpack made: exactly the files it should carry, dependencies computed
# from the binaries, an installed tool that finds the hardware port through its RUNPATH, and no
# error from lintian. Usage: check-package.sh PACKAGE.deb
set -euo pipefail
deb=$1
faults=0
fault() { echo "package: $*" >&2; faults=$((faults + 1)); }

expected='./usr/bin/lc75824-test
./usr/lib/lc75824-test/libinpout32.so
./usr/lib/lc75824-test/virtual/libinpout32.so
./usr/share/doc/lc75824-test/README.md.gz
./usr/share/doc/lc75824-test/changelog.gz
./usr/share/doc/lc75824-test/copyright
./usr/share/lc75824-test/sigrokdecode/lc75824/__init__.py
./usr/share/lc75824-test/sigrokdecode/lc75824/pd.py
./usr/share/man/man1/lc75824-test.1.gz'
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected" ] || fault "carries
$files
instead of
$expected"

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
*"libc6 (>= "*) ;;
*) fault "Depends: '$depends' does not name libc6 with a version (not computed?)" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
runpath=$(readelf -d "$scratch/usr/bin/lc75824-test" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/lc75824-test' ] || fault "the tool's RUNPATH is '$runpath'"
zcat "$scratch/usr/share/man/man1/lc75824-test.1.gz" | grep -q '^\.SH EXIT STATUS' ||
  fault "the man page has no EXIT STATUS section"
warnings=$(zcat "$scratch/usr/share/man/man1/lc75824-test.1.gz" | groff -t -man -ww -z 2>&1)
[ -z "$warnings" ] || fault "groff warns about the man page:
$warnings"
for section in MENU ENVIRONMENT FILES WIRING; do
  zcat "$scratch/usr/share/man/man1/lc75824-test.1.gz" | grep -q "^\.SH $section" ||
    fault "the man page has no $section section"
done

# lintian refuses to be quiet about running as root; only its E: lines count here.
errors=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E:' || true)
[ -z "$errors" ] || fault "lintian errors:
$errors"
lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep '^W:' | sed 's/^/  lintian /' || true

[ "$faults" -eq 0 ] || exit 1
echo "package: $(basename "$deb") carries the tool, both port libraries, the sigrok decoder, the man page and the README; depends on $depends"
