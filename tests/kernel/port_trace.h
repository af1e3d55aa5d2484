// What reached the emulated ports: qemu's trace of their register writes
// (-trace parallel_ioport_write), cut into the case's steps at the guest's marker bytes.
//
// The trace names a register by its offset only (addr 0x00 is the data register of either
// port), so the guest writes numbered marker bytes to each port's data register through
// /dev/port, past every driver: step 1 after the modules are loaded, further steps between a
// case's runs. The data writes after step N's markers and before the next step's are step N's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Marker bytes per port base, plus the step number (1..15): never a line byte (0..7), never a
// value the kernel's probe writes (0x00, 0x04, 0x0f, 0x51, 0x52, 0x55, 0xaa, 0xad, 0xf0, 0xff).
// guest-init.sh's `mark` writes the same.
constexpr unsigned marker_0x378 = 0xc0;
constexpr unsigned marker_0x278 = 0x30;

// The step a marker byte names, or 0 for any other value.
unsigned marker_step(unsigned value);

struct register_write {
    unsigned offset; // from the port's base: 0 is the data register
    unsigned value;
};

// The register write a trace line records, if it records one.
std::optional<register_write> parse_write(std::string_view line);

// The data-register writes after step's markers and before the next step's.
std::vector<unsigned> step_writes(const std::vector<std::string>& trace_lines, unsigned step);

// Every register write after step's markers and before the next step's, in order.
std::vector<register_write> step_register_writes(const std::vector<std::string>& trace_lines,
                                                 unsigned step);

// The trace's lines of step's own accesses, from its first data write on.
std::vector<std::string> step_trace(const std::vector<std::string>& trace_lines, unsigned step);

// The line bytes the tool echoed: runs of at least 100 "d " with d in 0..7. Every transfer is
// 219 or 220 line changes, and no other text of the tool has such a run.
std::vector<unsigned> line_changes(std::string_view out);

// The values a virtual chip's access log records as written at `base`.
std::vector<unsigned> access_log_writes(std::string_view log, unsigned base);
