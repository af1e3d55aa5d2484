/*
 * Packs a transfer's fields into one 64-bit word, then expands address and word into register
 * writes, three per bit. Each stage takes DI from the last state written, so the order of the
 * appends matters.
 */
#include "wire_protocol.h"

namespace wire {

namespace {

// `count` must stay below 64, since a shift by the full width is undefined.
constexpr uint64_t low_bits(int count) {
    return (uint64_t{1} << count) - 1;
}

void append(states& to, const states& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

uint64_t transfer_bits(uint64_t display, uint8_t fixed, uint8_t control, uint8_t dd) {
    return (display & low_bits(52)) | uint64_t{fixed & 3u} << 52 | uint64_t{control} << 54 |
           uint64_t{dd & 3u} << 62;
}

uint64_t display_bits(const uint8_t data[7]) {
    uint64_t display = 0;
    for (int i = 0; i < 7; ++i)
        display |= uint64_t{data[i]} << (8 * i);
    return display & low_bits(52);
}

states serial_bits(uint64_t value, int count, uint8_t ce_state) {
    states out;
    for (int k = 0; k < count; ++k) {
        // The bound on k comes first because shifting a 64-bit value by 64 or more is undefined.
        uint8_t bit = k < 64 && (value >> k) & 1 ? di : 0;
        auto data = static_cast<uint8_t>(ce_state | bit);
        out.insert(out.end(), {data, static_cast<uint8_t>(data | cl), data});
    }
    return out;
}

transfer_states transfer(const transfer_fields& fields, uint8_t di_state) {
    transfer_states t;
    t.lines.push_back(static_cast<uint8_t>(di_state & di));
    append(t.lines, serial_bits(fields.address, 8, 0));
    // CE rises with the clock low and DI still at the last address bit. For address 0x41 that bit
    // is 0, so the state is 4 and first_bit becomes 1 + 24 + 1 = 26.
    t.lines.push_back(static_cast<uint8_t>(ce | (t.lines.back() & di)));
    t.first_bit = t.lines.size();
    append(t.lines, serial_bits(fields.bits, fields.count, ce));
    t.lines.push_back(static_cast<uint8_t>(t.lines.back() & di));
    return t;
}

} // namespace wire
