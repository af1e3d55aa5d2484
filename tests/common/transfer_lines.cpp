/*
 * Turns display bytes into line states by way of the wire functions; a configuration is a block 0
 * data transfer with one more write in front.
 */
#include "transfer_lines.h"

transfer_lines data_transfer(const uint8_t data[8], uint8_t dd, uint8_t control, uint8_t di) {
    uint64_t bits = wire::transfer_bits(wire::display_bits(data), 0, dd == 0 ? control : 0, dd);
    return {wire::transfer({.bits = bits}, di).lines, bits};
}

transfer_lines configuration_transfer(uint8_t control) {
    static const uint8_t blank[8] = {};
    transfer_lines t = data_transfer(blank, 0, control, 0);
    t.writes.insert(t.writes.begin(), 0);
    return t;
}
