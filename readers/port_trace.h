// The parallel port as the virtual chip simulates it, for readers of port traces (the virtual
// chip's access log, an emulator's trace): which accesses reach the chip and which reach no
// register at all, the ports placed as portmap/port_map.h classifies them, the first at the
// base the trace is read with (first_port_base unless told):
//
//   the first port's data register   every write drives the chip (wired as port_map.h says)
//                                    and counts as one write
//   the ports' other registers       no effect on the chip (status and control, and the
//                                    second port's three)
//   anything else                    an ignored access, counted
#pragma once

#include "decode/capture.h"
#include "portmap/port_map.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct text_lines;

struct port_trace {
    capture_sink* sink;
    uint16_t base;        // the first port's, the chip's
    capture_lines wanted; // data bits carrying CE, CL and DI
    uint64_t writes;      // data-register writes so far: the position of the last one
    uint64_t ignored;     // accesses to no register
    uint8_t lines;        // the wanted lines after the last data write
};

// Starts the capture on `sink` with channels D0 to D7, positions counting writes, wired as
// above with the first port at `base`. Returns false when the sink cannot follow it.
bool port_trace_begin(port_trace* trace, capture_sink* sink, uint16_t base = first_port_base);

// One register access; a data write that changes the lines (or the first one) is reported
// to the sink.
void port_trace_access(port_trace* trace, bool write, uint16_t address, uint16_t value);

// Ends the capture after the last access.
void port_trace_end(const port_trace* trace);

// Reads the trace in `file` (named `path` in messages) into `sink`, one access a line: the capture
// is begun before the first line and ended after the last one or at the first fault. Each line goes
// to `take_line`, which reports its access through port_trace_access (or passes over a line that
// holds none) and returns false at a fault, with the message in `error` (text_lines_fault
// names the line). The first port is at `base`. Returns false at a fault or when the file
// cannot be read.
bool port_trace_read(std::FILE* file, const char* path,
                     bool (*take_line)(const text_lines* lines, std::string_view line,
                                       port_trace* trace, std::string* error),
                     capture_sink* sink, std::string* error, uint16_t base = first_port_base);
