# Initial cache for the libFuzzer build (cmake -C tests/fuzz/fuzz.cmake): Debian's clang, every
# library instrumented for the fuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer,
# optimised as a long campaign wants it.
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_CXX_FLAGS "-fsanitize=fuzzer-no-link" CACHE STRING "")
set(LC_SANITIZE ON CACHE BOOL "")
set(LC_FUZZ ON CACHE BOOL "")
