// The line changes of one transfer to the chip, worked out from the chip's serial input alone:
// with CE low, the address 0x41 bit by bit, lowest first; CE high; the 64 bits of a transfer
// (52 display bits, 2 zero bits, 8 control bits, 2 DD bits), lowest first; CE low. Each bit is
// data with the clock low, clock high, clock low. Written apart from the tool's own code, so that
// the tests that hold the tool's writes against it check that code.
#pragma once

#include <cstdint>
#include <vector>

// Line states as the port's data register carries them.
constexpr uint8_t transfer_di = 1;
constexpr uint8_t transfer_cl = 2;
constexpr uint8_t transfer_ce = 4;

struct transfer_lines {
    std::vector<uint8_t> writes; // the line states, one a write
    uint64_t received = 0;       // the 64 bits after the address, bit k = k-th bit sent
};

// A transfer of `data` (bytes 0 to 5 and the low half of byte 6) to block `dd`, its low two
// bits sent: the control byte `control` goes out when `dd` is 0, eight 0 bits otherwise. The
// lines start with DI as `di` left them.
transfer_lines data_transfer(const uint8_t data[8], uint8_t dd, uint8_t control, uint8_t di);

// A configuration: every line reset, then `control` with blank display data to block 0.
transfer_lines configuration_transfer(uint8_t control);
