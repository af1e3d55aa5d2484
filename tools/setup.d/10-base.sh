# Building the tool: the compiler and CMake.
need_packages build-essential cmake

# The native tests: GoogleTest, the format check, and strace for the tests and benchmarks that
# count system calls.
[ "${setup_scope:-test}" = run ] && return 0
need_packages googletest libgtest-dev libgmock-dev clang-format strace
