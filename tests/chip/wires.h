// Data-register sequences for the virtual chip: what the tool's serial transfer puts on D0 (DI),
// D1 (CL) and D2 (CE), made by the tests' own statement of the wire protocol and of the tool's
// transfers (tests/common/wire_protocol.h, transfer_lines.h), so that the chip is checked against
// the protocol rather than against the tool's code.
#pragma once

#include "tests/common/wire_protocol.h"

#include <array>
#include <cstdint>

using wire_writes = wire::states;
using frame_data = std::array<uint8_t, 7>; // display bytes 0..6 (only the low half of 6 is sent)

constexpr uint8_t line_di = wire::di;
constexpr uint8_t line_cl = wire::cl;
constexpr uint8_t line_ce = wire::ce;

using wire::serial_bits;
using wire::transfer_bits;

// The tool's frame: CE and CL low with DI left as the last frame put it, the address 0x41, CE
// high, 52 display bits, 2 zero bits, `control` (DD 0) or 8 zero bits, DD, CE low. 219 writes.
wire_writes tool_frame(const frame_data& data, uint8_t dd, uint8_t control);

// The tool's configure: all three lines low, then a blank frame to DD 0 with the control byte
// made from the arguments. 220 writes.
wire_writes tool_configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop);

// A transfer with only an address: all lines low, `address` clocked with CE low, CE up and
// down again.
wire_writes with_address(uint8_t address);

// DI as the last frame left it; the next tool_frame starts from it. Reset to low.
void wires_reset();
