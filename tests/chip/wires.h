// Hand-made data-register sequences for the virtual chip: what the tool's serial transfer puts
// on D0 (DI), D1 (CL) and D2 (CE), rebuilt here from the wire protocol so that the chip is
// checked against the protocol rather than against the tool's code.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using wire_writes = std::vector<uint8_t>;
using frame_data = std::array<uint8_t, 7>; // display bytes 0..6 (only the low half of 6 is sent)

constexpr uint8_t line_di = 1;
constexpr uint8_t line_cl = 2;
constexpr uint8_t line_ce = 4;

// The low `count` bits of `value`, least significant first, three writes each (data with the
// clock low, clock high, clock low), with CE at `ce`.
wire_writes serial_bits(uint64_t value, int count, uint8_t ce);

// The 64 bits of a transfer: display bit D(k+1) in bit k, the fixed bits, the control byte and
// DD, in the order they are sent.
uint64_t transfer_bits(uint64_t display, uint8_t fixed, uint8_t control, uint8_t dd);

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
