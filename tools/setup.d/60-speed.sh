in_scope test || return 0
# bench/speed.sh and bench/decode.sh: callgrind for instruction counts, strace for system calls;
# zlib's headers for decode.sh's floor of .sr sessions, which inflates their chunks.
need_packages valgrind strace zlib1g-dev
