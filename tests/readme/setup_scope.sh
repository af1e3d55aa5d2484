# tools/setup.sh: "run" asks only for what building and running the tool needs, "windows" only
# for what tools/package-windows.sh needs, "test" (the default) for everything the tests need
# too, and every package-manager call waits for the lock other installs may hold; the README's
# build step names the run scope's packages. The package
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

# Each set-up file's packages as written, with the scopes they are for: a file's packages before
# its first `in_scope ... || return 0` line are for every scope, those after such a line for the
# scopes it names (of those that came past the lines before).
for file in "$source_dir"/tools/setup.d/*.sh; do
  awk 'BEGIN { scopes = "run test windows" }
       /^in_scope [a-z ]+ \|\| return 0/ {
         # A scope a guard has sent back does not come past a later one.
         kept = ""; for (i = 2; $i != "||"; i++) if ((" " scopes " ") ~ (" " $i " ")) kept = kept " " $i
         scopes = kept }
       /^ *need_packages / { n = split(scopes, s, " "); for (j = 1; j <= n; j++) for (i = 2; i <= NF; i++) print s[j], $i }' "$file"
done >"$work/declared"
for scope in run test windows; do
  awk -v scope=$scope '$1 == scope { print $2 }' "$work/declared" | sort -u >"$work/declared.$scope"
done
comm -23 "$work/declared.test" "$work/declared.run" >"$work/declared.test-only"
[ -s "$work/declared.run" ] || fail "no set-up file declares what building the tool needs"
# A file that asks for packages without saying the scopes is for every scope, which only the
# base file may be.
for file in "$source_dir"/tools/setup.d/*.sh; do
  case $(basename "$file") in 10-base.sh) continue ;; esac
  first=$(grep -m 1 -E '^(in_scope |need_packages )' "$file" || true)
  case $first in
    in_scope*) ;;
    *) fail "$(basename "$file") installs packages before saying which scopes they are for" ;;
  esac
done

setup run
cmp -s "$work/declared.run" "$work/run.packages" || fail "run scope installs $(tr '\n' ' ' <"$work/run.packages"), not what the files declare: $(tr '\n' ' ' <"$work/declared.run")"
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

# tools/package-windows.sh's scope: the cross compiler, CMake with cpack and make, nothing of the
# native build, the tests or Wine.
setup windows
cmp -s "$work/declared.windows" "$work/windows.packages" || fail "windows scope installs $(tr '\n' ' ' <"$work/windows.packages"), not what the files declare: $(tr '\n' ' ' <"$work/declared.windows")"
for p in g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 cmake make; do has windows "$p"; done
for p in build-essential googletest libgtest-dev clang-format sigrok-cli valgrind wine wine32:i386 \
  wine64 libzip-dev lintian qemu-system-x86 clang; do
  ! grep -qx "$p" "$work/windows.packages" || fail "windows scope installs $p"
done
! grep -q -- '--add-architecture' "$work/windows.calls" || fail "windows scope adds the i386 architecture"
grep -q 'setup.sh windows' "$source_dir/tools/package-windows.sh" ||
  fail "tools/package-windows.sh does not set up with the windows scope"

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
echo "run scope: $(tr '\n' ' ' <"$work/run.packages"); windows scope: $(tr '\n' ' ' <"$work/windows.packages")"
