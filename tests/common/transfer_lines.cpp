#include "transfer_lines.h"

namespace {

constexpr uint8_t chip_address = 0x41;

struct encoder {
    transfer_lines t;
    uint8_t di;

    void change(uint8_t ce, uint8_t cl, uint8_t data) {
        t.writes.push_back(static_cast<uint8_t>((ce ? transfer_ce : 0) | (cl ? transfer_cl : 0) |
                                                (data ? transfer_di : 0)));
        di = data;
    }
    // The low `count` bits of `value`, lowest first.
    void bits(uint8_t ce, unsigned value, int count) {
        for (int i = 0; i < count; ++i) {
            auto bit = static_cast<uint8_t>((value >> i) & 1);
            change(ce, 0, bit);
            change(ce, 1, bit);
            change(ce, 0, bit);
        }
    }
};

} // namespace

transfer_lines data_transfer(const uint8_t data[8], uint8_t dd, uint8_t control, uint8_t di) {
    uint8_t control_bits = dd == 0 ? control : 0;
    encoder e{{}, di};
    e.change(0, 0, e.di);
    e.bits(0, chip_address, 8);
    e.change(1, 0, e.di);
    for (int i = 0; i < 6; ++i) {
        e.bits(1, data[i], 8);
        e.t.received |= uint64_t{data[i]} << (8 * i);
    }
    e.bits(1, data[6] & 0x0Fu, 4);
    e.t.received |= uint64_t{data[6] & 0x0Fu} << 48;
    e.bits(1, 0, 2);
    e.bits(1, control_bits, 8);
    e.t.received |= uint64_t{control_bits} << 54;
    e.bits(1, dd, 2);
    e.t.received |= uint64_t{dd & 3u} << 62;
    e.change(0, 0, e.di);
    return e.t;
}

transfer_lines configuration_transfer(uint8_t control) {
    static const uint8_t blank[8] = {};
    transfer_lines t = data_transfer(blank, 0, control, 0);
    t.writes.insert(t.writes.begin(), 0);
    return t;
}
