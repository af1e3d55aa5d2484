// The waveform: a Value Change Dump (IEEE 1364) of the data register as the chip sees it.
//
// Signals CE, CL and DI (1 bit each) and "data", the whole data byte, in scope "lc75824".
// Every data-register write is one time stamp: the byte is dumped at each of them, a line only
// when it changed. The byte is a real variable holding 0..255 rather than an 8-bit vector:
// sigrok 0.5 (Debian 12's, behind sigrok-cli and PulseView) stops reading a VCD at the first
// multi-bit vector value, but passes over real values; GTKWave shows it as a number or, with
// the analog data format, as a step curve. Time is in nanoseconds from the library's loading; the
// file ends with one time stamp after the last change, so that tools which end a signal at its last
// change (sigrok) still see the final edge.
#pragma once

#include <cstdint>

// Opens the waveform file. With `step_ns` 0 each write is stamped with the real elapsed time
// (kept strictly increasing, so no two writes share a stamp); otherwise write n is at n times
// `step_ns`, which makes the file the same from run to run. Returns false after a message.
bool vcd_open(const char* path, uint32_t step_ns);
bool vcd_on();

// One data-register write of `value`.
void vcd_write(uint16_t value);

// Writes the closing time stamp, flushes and closes. Harmless when the waveform is off.
void vcd_close();
