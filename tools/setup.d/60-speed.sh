[ "${setup_scope:-test}" = run ] && return 0
# bench/speed.sh: callgrind for instruction counts, strace for system calls, python3 for timing.
need_packages valgrind strace python3
