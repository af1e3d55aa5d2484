// How the chip's serial input is wired to the parallel port's data register.
#pragma once

#include <cstdint>

// Bits of the line byte written to the data register on every line change. Bits 3..7 stay 0.
constexpr uint8_t line_di = 0x01; // D0: serial data in
constexpr uint8_t line_cl = 0x02; // D1: serial clock, data sampled on the rising edge
constexpr uint8_t line_ce = 0x04; // D2: chip enable, high while the chip takes data bits
