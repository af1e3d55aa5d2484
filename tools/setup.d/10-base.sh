# CMake builds every part (cpack, which makes the packages, comes with it).
need_packages cmake

# The native build: the compiler and make.
in_scope run test || return 0
need_packages build-essential

# The native tests: GoogleTest, the format check, and strace for the tests and benchmarks that
# count system calls.
in_scope test || return 0
need_packages googletest libgtest-dev libgmock-dev clang-format strace
