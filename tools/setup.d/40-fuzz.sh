in_scope test || return 0
# The fuzz suite (tools/test.d/40-fuzz.sh, bench/fuzz.sh): clang with libFuzzer and the
# sanitizer runtimes.
need_packages clang libclang-rt-14-dev
