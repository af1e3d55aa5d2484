#include "lc75824.h"

#include "port/port.h"
#include "portmap/port_map.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Line state, kept as the line byte itself (CE, CL and DI in their bits), so a change costs no
// composing.
uint8_t lines = 0;

uint8_t control_byte = 0;

// Control byte bits that configure sets on top of the doubled port count.
constexpr uint8_t control_always = 0x20;
constexpr uint8_t control_flag6 = 0x40;
constexpr uint8_t control_osc_stop = 0x80;

// The echo of each line byte: its hex digit and the space after it.
constexpr char echo[8][2] = {{'0', ' '}, {'1', ' '}, {'2', ' '}, {'3', ' '},
                             {'4', ' '}, {'5', ' '}, {'6', ' '}, {'7', ' '}};

// The echo of a whole bit, by the line byte its first change sets: that byte, the byte with the
// clock high, the byte with the clock low. Eight bytes a row, the last two unused, so that a bit
// is echoed by one 8-byte copy.
struct bit_echo {
    char text[8];
};
constexpr bit_echo make_bit_echo(uint8_t set) {
    const uint8_t changes[3] = {set, static_cast<uint8_t>(set | chip_line_cl),
                                static_cast<uint8_t>(set & ~chip_line_cl)};
    bit_echo row{};
    for (int i = 0; i < 3; ++i) {
        row.text[2 * i] = echo[changes[i]][0];
        row.text[2 * i + 1] = echo[changes[i]][1];
    }
    return row;
}
constexpr bit_echo bit_echoes[8] = {make_bit_echo(0), make_bit_echo(1), make_bit_echo(2),
                                    make_bit_echo(3), make_bit_echo(4), make_bit_echo(5),
                                    make_bit_echo(6), make_bit_echo(7)};

// The echo of the operation in progress, handed to standard output in one piece when it ends:
// one library call per transfer instead of one per line change. Nothing else prints during an
// operation, so the text lands where the per-change echo would have put it. Sized for the
// longest operation, configure, and the two bytes a bit's 8-byte copy writes past its echo.
constexpr size_t max_changes = 220;
char trace[2 * max_changes + 2];

// One line change: the port write first, then the echo. Returns the echo's end.
char* change(char* out, uint8_t next) {
    port_write_data(next);
    std::memcpy(out, echo[next], 2);
    return out + 2;
}

void end_trace(const char* end) {
    std::fwrite(trace, 1, static_cast<size_t>(end - trace), stdout);
}

// At most 8 bits; a count of 0 also means 8 (it wraps below zero before the mask runs out).
uint8_t bits_to_send(uint8_t count) {
    return count == 0 || count > 8 ? 8 : count;
}

// The bit loop works on copies of the line state and the echo position, which stay in
// registers across the port calls; this loop is where the tool spends its time.
char* clock_bits(char* out, uint8_t value, uint8_t count) {
    uint8_t state = lines;
    for (uint8_t i = 0, n = bits_to_send(count); i < n; ++i) {
        uint8_t data = (value >> i) & 1 ? chip_line_di : 0;
        uint8_t set = static_cast<uint8_t>((state & ~chip_line_di) | data);
        port_write_data(set);
        port_write_data(set | chip_line_cl);
        state = static_cast<uint8_t>(set & ~chip_line_cl);
        port_write_data(state);
        std::memcpy(out, bit_echoes[set].text, sizeof bit_echoes[set].text);
        out += 6;
    }
    lines = state;
    return out;
}

// CE and CL move together with DI left alone.
char* set_ce_cl(char* out, uint8_t ce_cl) {
    lines = static_cast<uint8_t>((lines & chip_line_di) | ce_cl);
    return change(out, lines);
}

char* frame(char* out, const uint8_t data[8], uint8_t dd) {
    // DI is left as the previous transfer's last bit put it.
    out = set_ce_cl(out, 0);
    out = clock_bits(out, chip_address, 8);
    out = set_ce_cl(out, chip_line_ce);
    for (int i = 0; i < 6; ++i)
        out = clock_bits(out, data[i], 8);
    out = clock_bits(out, data[6], 4);
    out = clock_bits(out, 0, 2);
    out = clock_bits(out, dd == 0 ? control_byte : 0, 8);
    out = clock_bits(out, dd, 2);
    return set_ce_cl(out, 0);
}

} // namespace

void emit_lines() {
    end_trace(change(trace, lines));
}

void send_bits(uint8_t value, uint8_t count) {
    end_trace(clock_bits(trace, value, count));
}

void send_frame(const uint8_t data[8], uint8_t dd) {
    end_trace(frame(trace, data, dd));
}

void configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop) {
    lines = 0;
    char* out = change(trace, lines);
    control_byte = static_cast<uint8_t>(port_count * 2);
    if (flag6 != 0)
        control_byte |= control_flag6;
    if (osc_stop != 0)
        control_byte |= control_osc_stop;
    control_byte |= control_always;
    static const uint8_t blank[8] = {};
    end_trace(frame(out, blank, 0));
}
