#include "monotonic_clock.h"

#include <windows.h>

uint64_t monotonic_clock_ns() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
    uint64_t per_second = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder apart, so that the product cannot overflow.
    return ticks / per_second * 1000000000u + ticks % per_second * 1000000000u / per_second;
}
