in_scope test || return 0
# bench/speed.sh: callgrind for instruction counts, strace for system calls.
need_packages valgrind strace
