// The waveform: a Value Change Dump (IEEE 1364) of the data register as the chip sees it.
//
// Signals CE, CL and DI (1 bit each) and "data", the whole data byte, in scope "lc75824".
// Every line state is one time stamp: the byte is dumped at each of them, a line only when it
// changed. The byte is a real variable holding 0..255 rather than an 8-bit vector:
// sigrok 0.5 (Debian 12's, behind sigrok-cli and PulseView) stops reading a VCD at the first
// multi-bit vector value, but passes over real values; GTKWave shows it as a number or, with
// the analog data format, as a step curve. Time is in nanoseconds, as the states give it; the
// file ends with one time stamp after the last change, so that tools which end a signal at its last
// change (sigrok) still see the final edge.
#pragma once

#include <cstdint>

// Opens the waveform file, `label` naming it in messages, writing nothing yet. Returns false
// after a message.
bool vcd_open(const char* label, const char* path);
// Writes the header, once every output of the run is open.
void vcd_start();
bool vcd_on();

// The data byte `byte` from `time_ns` on. Times must increase strictly from one call to the
// next (a VCD has one stamp per instant); 0 is taken by the initial values.
void vcd_write(uint64_t time_ns, uint8_t byte);

// Writes the closing time stamp `end_ns` (after the last change), flushes and closes. Harmless
// when the waveform is off.
void vcd_close(uint64_t end_ns);
