// The real-time clock of the waveform: nanoseconds from an arbitrary start, never going back.
//
// Each platform gives its finest steady clock: on Windows the performance counter, which XP
// already has (std::chrono's steady clock there falls back to the system time, which moves in
// steps of about 15.6 ms and follows clock changes).
#pragma once

#include <cstdint>

uint64_t monotonic_clock_ns();
