// The tool's two kinds of transfer as its writes put them on the lines (wire_protocol.h): a
// frame of display data to one block, and the configuration the tool starts with.
#pragma once

#include "wire_protocol.h"

#include <cstdint>

struct transfer_lines {
    wire::states writes;   // the line states, one a write
    uint64_t received = 0; // the 64 bits after the address, bit k = k-th bit sent
};

// A transfer of `data` (bytes 0 to 5 and the low half of byte 6) to block `dd`, its low two
// bits sent: the control byte `control` goes out when `dd` is 0, eight 0 bits otherwise. The
// lines start with DI as `di` left them.
transfer_lines data_transfer(const uint8_t data[8], uint8_t dd, uint8_t control, uint8_t di);

// A configuration: every line reset, then `control` with blank display data to block 0.
transfer_lines configuration_transfer(uint8_t control);
