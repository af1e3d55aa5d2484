/*
 * Joins CLOCK_MONOTONIC's seconds and nanoseconds into one 64-bit nanosecond count.
 */
#include "monotonic_clock.h"

#include <ctime>

uint64_t monotonic_clock_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}
