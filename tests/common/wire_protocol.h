// The chip's serial input as the tests state it, from the chip's description alone and apart
// from the project's own code, so that whatever the tests hold against it (the tool's writes,
// the virtual chip, the decoder) is checked against something it was not written from.
//
// Three lines on the port's data register: DI (bit 0), CL (bit 1), CE (bit 2). A bit is three
// line states: DI with the clock low, the clock high, the clock low again. A transfer is DI as
// it was and the other lines low; the chip's address clocked in with CE low, lowest bit first;
// CE high; the bits that follow it, lowest first; CE low. DI stays as the last bit left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wire {

constexpr uint8_t di = 1;
constexpr uint8_t cl = 2;
constexpr uint8_t ce = 4;

constexpr uint8_t chip_address = 0x41;
constexpr int transfer_bit_count = 64; // the bits after the address

// Line states as the data register carries them, one a write.
using states = std::vector<uint8_t>;

// The 64 bits of a transfer, bit k the k-th sent: the display bits in 0 to 51 (display bit
// D(k+1) in bit k), the two fixed bits, the control byte, the two DD bits. Bits beyond a field's
// width are dropped.
uint64_t transfer_bits(uint64_t display, uint8_t fixed, uint8_t control, uint8_t dd);

// The 52 display bits of display bytes 0 to 5 and the low half of byte 6, byte 0 lowest.
uint64_t display_bits(const uint8_t data[7]);

// The low `count` bits of `value`, lowest first, three states each, CE as `ce_state` has it (0
// or ce). Bits past the 64th are 0.
states serial_bits(uint64_t value, int count, uint8_t ce_state);

// What a transfer sends; the defaults make one the chip takes (with bits from transfer_bits).
struct transfer_fields {
    uint8_t address = chip_address;
    uint64_t bits = 0;
    int count = transfer_bit_count; // how many bits are clocked in after the address
};

struct transfer_states {
    states lines;
    size_t first_bit = 0; // the index of the first state of the bits after the address
};

// The line states of the transfer `fields`, starting from DI as `di_state` (0 or di) left it.
transfer_states transfer(const transfer_fields& fields, uint8_t di_state);

} // namespace wire
