// The parallel port as the virtual chip simulates it, for readers of port traces (the virtual
// chip's access log, an emulator's trace): which accesses reach the chip and which reach no
// register at all, the ports placed as portmap/port_map.h classifies them, the first at the
// base the trace is read with (first_port_base unless told, and as the trace itself says from
// where it says so):
//
//   the first port's data register   every write counts as one write, and drives the chip
//                                    (wired as port_map.h says) unless the port's control
//                                    bit 5 is set: its data lines are then inputs, and the
//                                    write is counted as not driven
//   the first port's control         kept, for its bit 5 (written, or said by the trace)
//   the ports' other registers       no effect on the chip (status, and the second port's
//                                    three)
//   anything else                    an ignored access, counted
//
// A trace none of whose data writes reaches the chip's data register while it writes
// elsewhere is read at the wrong base: it is refused, naming where it writes.
#pragma once

#include "decode/capture.h"
#include "portmap/port_map.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

struct text_lines;

struct port_trace {
    capture_sink* sink;
    uint16_t base;        // the first port's, the chip's
    uint16_t control;     // the first port's control register
    capture_lines wanted; // data bits carrying CE, CL and DI
    uint64_t writes;      // data-register writes so far: the position of the last one
    uint64_t driven;      // the position of the last write that reached the chip; 0: none yet
    port_tally tally;
    uint8_t lines; // the wanted lines after the last write that reached the chip
    // Until the chip's data register is written: the writes to each other address, for the
    // refusal of a trace read at the wrong base.
    std::map<uint16_t, uint64_t> elsewhere;
};

// Starts the capture on `sink` with channels D0 to D7, positions counting writes, wired as
// above with the first port at `base`, its control register 0. Returns false when the sink
// cannot follow it.
bool port_trace_begin(port_trace* trace, capture_sink* sink, uint16_t base = first_port_base);

// What the trace says of the port from here on (the virtual chip's "# base", "# control").
void port_trace_move(port_trace* trace, uint16_t base);
void port_trace_control(port_trace* trace, uint16_t control);

// One register access; a data write that changes the lines the chip sees (or the first one it
// sees) is reported to the sink.
void port_trace_access(port_trace* trace, bool write, uint16_t address, uint16_t value);

// Ends the capture after the last access.
void port_trace_end(const port_trace* trace);

// Whether the trace wrote the chip's data register, or wrote nowhere at all; false with
// "440 writes to 0xd010, none to 0x378: give --port-base 0xd010" in `error` when it wrote
// only elsewhere.
bool port_trace_reached_chip(const port_trace& trace, std::string* error);

// Reads the trace in `file` (named `path` in messages) into `sink`, one access a line: the capture
// is begun before the first line and ended after the last one or at the first fault. Each line goes
// to `take_line`, which reports its access through port_trace_access (or passes over a line that
// holds none) and returns false at a fault, with the message in `error` (text_lines_fault
// names the line). The first port is at `base` until the trace says otherwise. Returns false
// at a fault, when the file cannot be read, or when the trace is refused as above
// ("<path>: 440 writes to ...").
bool port_trace_read(std::FILE* file, const char* path,
                     bool (*take_line)(const text_lines* lines, std::string_view line,
                                       port_trace* trace, std::string* error),
                     capture_sink* sink, std::string* error, uint16_t base = first_port_base);
