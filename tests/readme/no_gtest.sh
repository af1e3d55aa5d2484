# Configuring on a machine without GoogleTest: with the tests on (the default) CMake stops with a
# message naming the package to install and the option that leaves the tests out; with
# -DLC_TESTS=OFF it configures. CMAKE_DISABLE_FIND_PACKAGE_GTest hides the installed GoogleTest.
#   $1 the source tree, $2 a scratch folder
. "$(dirname "$0")/lib.sh"
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

if cmake -S "$source_dir" -B "$work/tests-on" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/tests-on.log" 2>&1; then
  fail "configured with the tests on and no GoogleTest"
fi
# CMake wraps the message; join it back into one line.
message=$(tr -s ' \n' '  ' <"$work/tests-on.log")
for words in "The tests need GoogleTest" "apt-get install libgtest-dev" "-DLC_TESTS=OFF"; do
  case $message in
    *"$words"*) ;;
    *) fail "the message lacks \"$words\": $(cat "$work/tests-on.log")" ;;
  esac
done

cmake -S "$source_dir" -B "$work/tests-off" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DLC_TESTS=OFF \
  >"$work/tests-off.log" 2>&1 || fail "-DLC_TESTS=OFF without GoogleTest: $(cat "$work/tests-off.log")"
echo "without GoogleTest: stops with the message, and configures with -DLC_TESTS=OFF"
