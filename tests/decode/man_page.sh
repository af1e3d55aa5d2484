# lc75824-decode's man page: installed with it, it renders without a warning, its options are
# those --help gives, each with the same argument, and its timing names are those --min-ns takes.
. "$(dirname "$0")/lib.sh"
need groff
page=$here/../../decode/lc75824-decode.1

cmake --install "$build" --prefix "$work/prefix" --component decode >/dev/null
# Installed gzipped, as Debian has its manuals.
zcat "$work/prefix/share/man/man1/lc75824-decode.1.gz" >"$work/installed.1" ||
  fail "no share/man/man1/lc75824-decode.1.gz installed"
same_file "$page" "$work/installed.1"

warnings=$(groff -man -t -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
if command -v man >/dev/null; then
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the man page: $warnings"
fi

# terms NAME: the terms of the rendered page's section NAME: the lines at the section's indent
# followed by a tagged paragraph's body, further in.
groff -man -t -Tascii -P-cbou -rLL=200n "$page" >"$work/page.txt" 2>&1
terms() {
  sed -n "/^$1\$/,/^[A-Z]/p" "$work/page.txt" |
    awk '/^              [^ ]/ && term != "" { print term } { term = "" } /^       [^ ]/ { term = substr($0, 8) }'
}

# The options, as --help shows them: "-I, --format NAME[:KEY=VALUE]...", "--ce CHANNEL", ...
"$decode" --help >"$work/help" || fail "--help ended with $?"
sed -nE 's/^  (-[^ ].*)$/\1/p' "$work/help" | sed -E 's/  .*//' | sort >"$work/help.options"
[ "$(wc -l <"$work/help.options")" -ge 10 ] || fail "no options read from --help"
terms OPTIONS | grep -- '^-' | sort >"$work/page.options"
same_file "$work/help.options" "$work/page.options"

# The timing names, as the refusal of a wrong one lists them.
run_decode names --min-ns nothing=1 x.vcd
expect_status names 2
sed -nE 's/.*with NAME one of (.*) and NS .*/\1/p' "$work/names.err" | sed 's/, /\n/g' |
  sort >"$work/help.names"
[ "$(wc -l <"$work/help.names")" -eq 6 ] || fail "timing names not read from the refusal"
terms 'TIMING NAMES' | sed 's/, /\n/g' | sort >"$work/page.names"
same_file "$work/help.names" "$work/page.names"
echo "man page: $(wc -l <"$work/page.options") options and $(wc -l <"$work/page.names") timing names as the program has them"
