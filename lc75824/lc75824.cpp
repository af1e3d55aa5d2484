#include "lc75824.h"

#include "../port/port.h"
#include "lines.h"

#include <cstdio>

namespace {

// Line state. A flag is high when non-zero; DI holds the masked data bit itself (0x40, say).
uint8_t ce = 0;
uint8_t cl = 0;
uint8_t di = 0;

uint8_t control_byte = 0;

constexpr uint8_t chip_address = 0x41;

// Control byte bits that configure sets on top of the doubled port count.
constexpr uint8_t control_always = 0x20;
constexpr uint8_t control_flag6 = 0x40;
constexpr uint8_t control_osc_stop = 0x80;

} // namespace

void emit_lines() {
    uint8_t lines = 0;
    if (ce != 0)
        lines |= line_ce;
    if (cl != 0)
        lines |= line_cl;
    if (di != 0)
        lines |= line_di;
    port_write_data(lines);
    std::printf("%x ", lines);
}

void send_bits(uint8_t value, uint8_t count) {
    uint8_t mask = 1;
    while (mask != 0) {
        di = value & mask;
        emit_lines();
        cl = 1;
        emit_lines();
        cl = 0;
        emit_lines();
        count = static_cast<uint8_t>(count - 1);
        if (count == 0)
            mask = 0;
        mask = static_cast<uint8_t>(mask << 1);
    }
}

void send_frame(const uint8_t data[8], uint8_t dd) {
    // DI is left as the previous transfer's last bit put it.
    ce = 0;
    cl = 0;
    emit_lines();
    send_bits(chip_address, 8);
    ce = 1;
    emit_lines();
    for (int i = 0; i < 6; ++i)
        send_bits(data[i], 8);
    send_bits(data[6], 4);
    send_bits(0, 2);
    send_bits(dd == 0 ? control_byte : 0, 8);
    send_bits(dd, 2);
    ce = 0;
    emit_lines();
}

void configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop) {
    ce = 0;
    cl = 0;
    di = 0;
    emit_lines();
    control_byte = static_cast<uint8_t>(port_count * 2);
    if (flag6 != 0)
        control_byte |= control_flag6;
    if (osc_stop != 0)
        control_byte |= control_osc_stop;
    control_byte |= control_always;
    static const uint8_t blank[8] = {};
    send_frame(blank, 0);
}
