// Reads a recorded transfer back the way the chip would: DI sampled on each rising CL edge.
#pragma once

#include <cstdint>
#include <vector>

struct decoded_frame {
    uint8_t address;    // bits clocked with CE low
    uint8_t display[7]; // 52 bits: bytes 0..5 and the low half of byte 6
    uint8_t fixed;      // the two bits after the display data
    uint8_t control;    // eight bits
    uint8_t dd;         // two bits
    int bits_with_ce;   // bits clocked while CE was high
};

// Decodes the one transfer contained in `writes`, the line bytes written to the data register.
decoded_frame decode_frame(const std::vector<uint8_t>& writes);
