// The parallel port as the virtual chip simulates it, for readers of port traces (the virtual
// chip's access log, an emulator's trace): which accesses reach the chip and which reach no
// register at all.
//
//   0x378       data register of the first port: every write drives the chip (D0 DI, D1 CL,
//               D2 CE) and counts as one write
//   0x379-0x37A, 0x278-0x27A  the ports' other registers: no effect on the chip
//   anything else             an ignored access, counted
#pragma once

#include "capture.h"

#include <cstdint>

struct port_trace {
    capture_lines wanted; // data bits carrying CE, CL and DI
    uint64_t writes;      // data-register writes so far: the position of the last one
    uint64_t ignored;     // accesses to no register
    uint8_t lines;        // the wanted lines after the last data write
};

// Starts the capture (capture_begin) with channels D0 to D7, positions counting writes, wired
// as above. Returns false when the decoder cannot follow it.
bool port_trace_begin(port_trace* trace);

// One register access; a data write that changes the lines (or the first one) is reported
// through capture_change.
void port_trace_access(port_trace* trace, bool write, uint16_t address, uint16_t value);

// Ends the capture (capture_end) after the last access.
void port_trace_end(const port_trace* trace);
