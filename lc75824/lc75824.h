// Serial transfer to an LC75824 LCD driver over its three-wire input (CE, CL, DI) on the
// parallel port's data lines.
//
// Every line change is one data-register write followed by its echo on standard output as
// "%x " (one hex digit and a space); nothing here prints a line feed. Each operation hands its
// echo to standard output in one piece as it returns, in the order of its writes. The control
// byte given to configure is kept for the whole run and goes out with every later transfer to
// zone 0.
#pragma once

#include <cstdint>

// Writes the line byte composed from the current CE, CL and DI, then echoes it.
void emit_lines();

// Clocks out the low `count` bits of `value`, least significant first; a count of 0 (or above
// 8) sends all 8. Three line changes per bit: data with clock low, clock high, clock low.
void send_bits(uint8_t value, uint8_t count);

// One transfer: address 0x41 with CE low, then with CE high 52 display bits from `data` (bytes
// 0..5 and the low half of byte 6), two 0 bits, the control byte (zone 0) or eight 0 bits
// (zones 1..3), and the two bits of `dd`; CE low again. 219 line changes. Bytes 6 (high half)
// and 7 of `data` are never read into the transfer.
void send_frame(const uint8_t data[8], uint8_t dd);

// Sets the control byte (port count in bits 1..4, bit 5 always set, `flag6` bit 6, `osc_stop`
// bit 7; the count is doubled in 8 bits without a range check) and sends it with blank display
// data to zone 0, after first resetting all three lines. 220 line changes.
void configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop);
