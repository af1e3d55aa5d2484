# The native build and its tests.
need_packages build-essential cmake googletest libgtest-dev libgmock-dev clang-format strace
