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

#include "outputs/output_file.h"
#include "outputs/record_buffer.h"

#include <cstdint>

// One run's waveform: its file, the records not yet handed to it, and the last byte dumped.
struct vcd_waveform {
    output_file file;
    record_buffer records;
    uint8_t last_value;
};

// Opens the waveform file, registered in `outputs`, `label` naming it in messages, writing
// nothing yet. Returns false after a message.
bool vcd_open(vcd_waveform* vcd, output_registry* outputs, const char* label, const char* path);
// Writes the header, once every output of the run is open.
void vcd_start(vcd_waveform* vcd);
bool vcd_on(const vcd_waveform& vcd);

// The data byte `byte` from `time_ns` on. Times must increase strictly from one call to the
// next (a VCD has one stamp per instant); 0 is taken by the initial values.
void vcd_write(vcd_waveform* vcd, uint64_t time_ns, uint8_t byte);

// Writes the closing time stamp `end_ns` (after the last change), flushes and closes. Harmless
// when the waveform is off.
void vcd_close(vcd_waveform* vcd, uint64_t end_ns);
