#!/usr/bin/env bash
# lc75824-decode against the floor of each capture format: a program that does only what any
# decoder must (read the file, find the changes of CE, CL and DI, track their states, count
# CE's rises) and nothing else, written as strictly as it can be (bench/floor_*.cpp). The
# captures are the virtual chip's own sessions (command 5 again and again, 1 µs per write):
#   analyser VCD   the chip's waveform (VCHIP_VCD with VCHIP_VCD_STEP): 3 one-bit lines and the
#                  data byte, ns, a change per line;
#   simulator VCD  the same among 200 other signals' changes (bench/simulator_vcd.cpp), ps;
#   sigrok CSV     sigrok-cli's -O csv of the waveform, a row per sample at 1 GHz;
#   .sr            sigrok-cli's session of the waveform at 1 GHz (its size: the samples'
#                  bytes once inflated, one per sample; the file is some 500 times smaller).
# For each format and size it prints decoder and floor side by side: instructions (callgrind,
# less each program's count on a capture of the same format from a session of no command, so
# that start-up is off both sides), wall time and peak memory (medians of RUNS runs, decoder and
# floor in turn, bench/timed_runs.cpp), with the ratios; and checks that the floor's CE rises
# are the decoder's transfers.
#
#   bash bench/decode.sh [SIZE...]     SIZE as 10M, 100M, 1G (default: BENCH_SIZES, else 10M)
# BENCH_CALLGRIND_MAX (default 100M): larger sizes are timed only (callgrind runs some 50 times
# slower). RUNS (default 3; 1 at 1G and more) timed runs per figure. BENCH_BUILD (default
# build/bench-decode) is configured and built here in Release; the captures are kept under it
# (decode-captures/), those of 1G and more removed once measured. bash bench/decode-sigrok.sh
# measures the decoder against sigrok-cli's SPI decoder.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in sigrok-cli valgrind; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (bash tools/setup.sh)" >&2; exit 1; }
done
build=${BENCH_BUILD:-build/bench-decode}
read -r -a sizes <<<"${*:-${BENCH_SIZES:-10M}}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLC_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
build=$(cd "$build" && pwd)
tool=$build/bin/lc75824-test
decode=$build/bin/lc75824-decode
bin=$build/bench-floors
work=$build/decode-captures
mkdir -p "$bin" "$work"

# The floors, the generator and the timing runs, with the decoder's compiler and release flags.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
for program in floor_vcd_analyser floor_vcd_simulator floor_csv floor_sr simulator_vcd; do
  "${cxx:-c++}" -std=c++20 -O3 -DNDEBUG -Wall -Wextra -o "$bin/$program" "bench/$program.cpp" -lz
done
"${cxx:-c++}" -std=c++20 -O2 -Wall -Wextra -o "$bin/timed_runs" bench/timed_runs.cpp

# bytes SIZE: 10M -> 10000000.
bytes() {
  local n=${1%[MG]}
  case $1 in *G) echo $((n * 1000000000)) ;; *M) echo $((n * 1000000)) ;; *) echo "$1" ;; esac
}
megabytes() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# chip_vcd N: the waveform of a session of N commands 5 (byte 1 = 0..255 again and again).
chip_vcd() {
  local file=$work/chip-$1.vcd
  if [ ! -e "$file" ]; then
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "5\n1\n%d\n", i % 256; print 200 }' |
      env -u LD_LIBRARY_PATH VCHIP_VCD="$file" VCHIP_VCD_STEP=1000 "$tool" >/dev/null 2>&1
  fi
  echo "$file"
}
last_stamp() { grep '^#' "$1" | tail -n 1 | tr -d '#'; }

# capture FORMAT N: the capture of that format of a session of N commands.
capture() {
  local vcd file
  vcd=$(chip_vcd "$2")
  case $1 in
    analyser) echo "$vcd"; return ;;
    simulator) file=$work/simulator-$2.vcd ;;
    csv) file=$work/csv-$2.csv ;;
    sr) file=$work/sr-$2.sr ;;
  esac
  if [ ! -e "$file" ]; then
    case $1 in
      simulator) "$bin/simulator_vcd" <"$vcd" >"$file" ;;
      csv) sigrok-cli -i "$vcd" -O csv -o "$file" ;;
      sr) sigrok-cli -i "$vcd" -o "$file" ;;
    esac
  fi
  echo "$file"
}

# The commands a size takes, from a session of 256 (bytes per command; .sr: samples).
calibration=256
per_command() {
  local vcd
  vcd=$(chip_vcd $calibration)
  case $1 in
    analyser) stat -c %s "$vcd" ;;
    simulator) stat -c %s "$(capture simulator $calibration)" ;;
    csv) echo $((6 * $(last_stamp "$vcd"))) ;; # "0,1,0\n" per ns
    sr) last_stamp "$vcd" ;;
  esac | awk -v n=$calibration '{ printf "%.0f", $1 / n }'
}
commands_for() {
  local n first vcd
  n=$(awk -v b="$(bytes "$2")" -v c="$(per_command "$1")" 'BEGIN { printf "%d", b / c + 0.5 }')
  if [ "$1" = analyser ]; then
    # Once more from that session's size: its time stamps grow longer with its length.
    first=$n
    vcd=$(chip_vcd "$first")
    n=$(awk -v b="$(bytes "$2")" -v s="$(stat -c %s "$vcd")" -v n="$first" 'BEGIN { printf "%d", n * b / s + 0.5 }')
    [ "$n" = "$first" ] || rm -f "$vcd"
  fi
  echo "$n"
}

floor_of() {
  case $1 in
    analyser) echo "$bin/floor_vcd_analyser" ;;
    simulator) echo "$bin/floor_vcd_simulator" ;;
    csv) echo "$bin/floor_csv" ;;
    sr) echo "$bin/floor_sr" ;;
  esac
}
name_of() {
  case $1 in
    analyser) echo "analyser VCD" ;;
    simulator) echo "simulator VCD" ;;
    csv) echo "sigrok CSV" ;;
    sr) echo ".sr" ;;
  esac
}

# instructions PROGRAM FILE: the instructions callgrind counts for PROGRAM FILE.
instructions() {
  env -u LD_LIBRARY_PATH valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }

callgrind_max=$(bytes "${BENCH_CALLGRIND_MAX:-100M}")
echo "| capture | size | transfers | decoder Minstr | floor Minstr | ratio | decoder s | floor s | ratio | decoder peak MiB | floor peak MiB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
  for format in analyser simulator csv sr; do
    floor=$(floor_of "$format")
    n=$(commands_for "$format" "$size")
    file=$(capture "$format" "$n")
    if [ "$format" = sr ]; then
      shown="$(megabytes "$(last_stamp "$(chip_vcd "$n")")") M samples"
    else
      shown="$(megabytes "$(stat -c %s "$file")") MB"
    fi
    # The floor's CE rises are the decoder's transfers.
    transfers=$("$decode" "$file" 2>&1 >/dev/null | sed -n 's/.*: \([0-9]*\) transfers, .*/\1/p' | head -n 1)
    rises=$("$floor" "$file" 2>/dev/null)
    if [ "$transfers" != "$rises" ]; then
      echo "$(name_of "$format") $size: the decoder found ${transfers:-no} transfers, the floor $rises CE rises" >&2
      exit 1
    fi
    if [ "$(bytes "$size")" -le "$callgrind_max" ]; then
      tiny=$(capture "$format" 0)
      d=$(($(instructions "$decode" "$file") - $(instructions "$decode" "$tiny")))
      f=$(($(instructions "$floor" "$file") - $(instructions "$floor" "$tiny")))
      instr="$(megabytes "$d") | $(megabytes "$f") | $(ratio "$d" "$f")"
    else
      instr="- | - | -"
    fi
    runs=${RUNS:-3}
    [ "$(bytes "$size")" -lt 1000000000 ] || runs=${RUNS:-1}
    read -r d_s d_kib f_s f_kib <<<"$("$bin/timed_runs" --file "$runs" "$file" "$decode" "$floor" | tr '\n' ' ')"
    printf '| %s | %s | %s | %s | %.3f | %.3f | %s | %.1f | %.1f |\n' "$(name_of "$format")" "$shown" \
      "$transfers" "$instr" "$d_s" "$f_s" "$(ratio "$d_s" "$f_s")" \
      "$(awk -v k="$d_kib" 'BEGIN { print k / 1024 }')" "$(awk -v k="$f_kib" 'BEGIN { print k / 1024 }')"
    if [ "$(bytes "$size")" -ge 1000000000 ]; then
      [ "$format" = analyser ] || rm -f "$file"
      rm -f "$work/chip-$n.vcd"
    fi
  done
done
