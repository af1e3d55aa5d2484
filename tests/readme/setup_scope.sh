# tools/setup.sh: "run" asks only for what building and running the tool needs, "test" (the
# default) for everything the tests need too, and every package-manager call waits for the lock
# other installs may hold; the README's build step names the run scope's packages. The package
# manager is replaced by stand-ins that record the calls and report nothing installed.
#   $1 the source tree, $2 a scratch folder
. "$(dirname "$0")/lib.sh"
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"

for stand_in in apt-get dpkg; do
  cat >"$work/bin/$stand_in" <<STUB
#!/bin/sh
echo "$stand_in \$*" >>"$work/calls"
STUB
done
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

# setup SCOPE...: the packages tools/setup.sh asks to install, one a line, in $work/SCOPE.packages
setup() {
  local name=${1:-default}
  rm -f "$work/calls"
  PATH="$work/bin:$PATH" bash "$source_dir/tools/setup.sh" "$@" >"$work/$name.log" 2>&1 ||
    fail "tools/setup.sh $*: $(cat "$work/$name.log")"
  [ -f "$work/calls" ] || fail "tools/setup.sh $*: no package-manager call"
  if grep '^apt-get' "$work/calls" | grep -v -- '-o DPkg::Lock::Timeout=[1-9]'; then
    fail "tools/setup.sh $*: an apt-get call that does not wait for the lock"
  fi
  grep '^apt-get .* install ' "$work/calls" | sed 's/.* --no-install-recommends //' | tr ' ' '\n' |
    sort -u >"$work/$name.packages"
  cp "$work/calls" "$work/$name.calls"
}
has() { grep -qx "$2" "$work/$1.packages" || fail "$1 scope does not install $2"; }
lacks() { ! grep -qx "$2" "$work/$1.packages" || fail "$1 scope installs $2, which only tests need"; }

# Each set-up file's packages as written: those before its scope line (if any) are for building
# and running the tool, those after it for the tests only.
for file in "$source_dir"/tools/setup.d/*.sh; do
  awk '/^\[ "\$\{setup_scope:-test\}" = run \] && return 0/ { tests = 1 }
       /^ *need_packages / { for (i = 2; i <= NF; i++) print (tests ? "test " : "run ") $i }' "$file"
done >"$work/declared"
awk '$1 == "run" { print $2 }' "$work/declared" | sort -u >"$work/declared.run"
awk '$1 == "test" { print $2 }' "$work/declared" | sort -u | comm -23 - "$work/declared.run" \
  >"$work/declared.test-only"
[ -s "$work/declared.run" ] || fail "no set-up file declares what building the tool needs"

setup run
for p in build-essential cmake; do has run "$p"; done
# What the run scope must never pull in: what only the tests need, among it the test frameworks,
# Wine and the cross compiler.
for p in $(cat "$work/declared.test-only") googletest libgtest-dev clang-format sigrok-cli \
  valgrind wine wine32:i386; do
  lacks run "$p"
done
! grep -q mingw "$work/run.packages" || fail "run scope installs the MinGW cross compiler"
! grep -q -- '--add-architecture' "$work/run.calls" || fail "run scope adds the i386 architecture"

# The README's build step names what the run scope installs, and GoogleTest for the tests.
readme_line=$(grep -m 1 '^sudo apt-get install build-essential' "$source_dir/README.md") ||
  fail "README: no 'sudo apt-get install build-essential ...' line in the build step"
for p in $(cat "$work/run.packages") libgtest-dev; do
  case " $readme_line " in
    *" $p "*) ;;
    *) fail "the README's build step does not name $p: $readme_line" ;;
  esac
done

setup test
for p in $(cat "$work/run.packages" "$work/declared.test-only") googletest libgtest-dev \
  clang-format; do
  has test "$p"
done
grep -q -- '--add-architecture i386' "$work/test.calls" || fail "test scope does not add i386"
setup
cmp -s "$work/test.packages" "$work/default.packages" || fail "the default scope is not test"
if PATH="$work/bin:$PATH" bash "$source_dir/tools/setup.sh" everything >/dev/null 2>&1; then
  fail "an unknown scope was accepted"
fi
echo "run scope: $(tr '\n' ' ' <"$work/run.packages")"
