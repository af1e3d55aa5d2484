#!/bin/busybox sh
# PID 1 of the test guest. Runs the one case the kernel command line names (lccase=NAME, which
# the kernel hands to init as a variable), sends every file the case left in /r to the second
# serial port, and powers off.
#
# A case (cases/NAME.sh, written by the host's runner, run_cases) loads its modules, marks the
# ports, and runs the tool with the helpers below. The results go out as
#   @file NAME
#   <the file in base64>
#   @end
# so the host gets every byte back, the tool's Latin-1 text included.
export PATH=/bin:/usr/bin
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /r /tmp
chmod 1777 /r /tmp

# The project's package, installed as on any Debian system.
dpkg -i /opt/test/lc75824-test.deb >/r/dpkg.log 2>&1 || echo "dpkg -i failed" >>/r/setup.err

# insmod MODULE [PARAMETER...], noting a failure among the results (setup.err).
load() {
  name=$1
  shift
  insmod "/lib/modules/$name.ko" "$@" 2>>/r/setup.err || echo "insmod $name failed" >>/r/setup.err
}

# mark STEP: writes STEP's marker to the data register of each port of the case ($ports)
# through /dev/port, past every driver: 0xC0 + STEP at 0x378, 0x30 + STEP at 0x278. The host cuts
# the trace at the markers, so each step's accesses are told apart from the kernel's probing and
# from the other steps'.
mark() {
  for base in $ports; do
    case $base in
    0x378) value=$((0xc0 + $1)) ;;
    *) value=$((0x30 + $1)) ;;
    esac
    printf "\\$(printf %o "$value")" | dd of=/dev/port bs=1 seek=$((base)) count=1 2>/dev/null
  done
}

# The data register at BASE as the emulated port holds it, in hex, into /r/peek.BASE.
peek() {
  dd if=/dev/port bs=1 skip=$(($1)) count=1 2>/dev/null | od -An -tx1 | tr -d ' \n' >"/r/peek.$1"
}

# run_tool NAME INPUT [VARIABLE=VALUE...]: the installed tool over INPUT; its output, errors
# and exit status go to /r/NAME.out, .err and .status. A tool still running after 30 seconds is
# killed (status 137), so a hang fails its case instead of the whole boot.
run_tool() {
  name=$1
  input=$2
  shift 2
  env "$@" timeout -s KILL 30 /usr/bin/lc75824-test <"/inputs/$input" >"/r/$name.out" 2>"/r/$name.err"
  echo $? >"/r/$name.status"
}

# start_tool NAME INPUT: the tool in the background, able to receive SIGINT (its pid in
# $tool); finish_tool NAME waits for it and keeps its status. It is killed by SIGALRM (status
# 142) if it still runs after 30 seconds.
start_tool() {
  /opt/test/guest_helper run /usr/bin/lc75824-test <"/inputs/$2" >"/r/$1.out" 2>"/r/$1.err" &
  tool=$!
}

finish_tool() {
  wait $tool
  echo $? >"/r/$1.status"
}

# as_user USER NAME INPUT: run_tool as USER, with that user's groups.
as_user() {
  su -s /bin/sh "$1" -c "timeout -s KILL 30 /usr/bin/lc75824-test <'/inputs/$3' >'/r/$2.out' 2>'/r/$2.err'; echo \$? >'/r/$2.status'"
}

# wait_for FILE TEXT: until FILE holds TEXT, for at most 15 seconds.
wait_for() {
  i=0
  while ! grep -q "$2" "$1" 2>/dev/null && [ $i -lt 150 ]; do
    usleep 100000
    i=$((i + 1))
  done
}

# Debian's udev rule for parallel ports, which this guest has no udev to apply.
lp_group() {
  for node in /dev/parport*; do
    [ -e "$node" ] && chgrp lp "$node" && chmod 0660 "$node"
  done
}

. "/cases/$lccase.sh" >/r/case.log 2>&1

dmesg >/r/dmesg
for f in /r/*; do
  echo "@file ${f#/r/}"
  base64 "$f"
  echo "@end"
done >/dev/ttyS1
poweroff -f
