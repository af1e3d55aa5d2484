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
#include <string>
#include <string_view>

struct text_lines;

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

// Reads the trace in `path`, one access a line: the capture is begun before the first line and
// ended after the last one or at the first fault. Each line goes to `take_line`, which reports
// its access through port_trace_access (or passes over a line that holds none) and returns
// false at a fault, with the message in `error` (text_lines_fault names the line). Returns
// false at a fault or when the file cannot be read.
bool port_trace_read(const char* path,
                     bool (*take_line)(const text_lines* lines, std::string_view line,
                                       port_trace* trace, std::string* error),
                     std::string* error);
