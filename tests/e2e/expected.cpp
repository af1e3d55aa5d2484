#include "expected.h"

#include "tests/common/operator_texts.h"

#include <cstdio>

const char* const menu_text = operator_texts::menu_text;
const char* const port_count_prompt = operator_texts::port_count_prompt;
const char* const value_prompt = operator_texts::value_prompt;
const char* const zone_prompt = operator_texts::zone_prompt;
const char* const index_prompt = operator_texts::index_prompt;
const char* const byte_value_prompt = operator_texts::byte_value_prompt;
const char* const open_failed = operator_texts::open_failed;
const std::string virtual_chip_notice =
    "inpout32: virtual chip: a simulated port and LC75824, no hardware is driven\n";

namespace {

void line_change(expected_run& e, int ce, int cl, int di) {
    uint8_t lines = static_cast<uint8_t>(ce << 2 | cl << 1 | di);
    e.writes.push_back(lines);
    e.out += std::string(1, "01234567"[lines]) + " ";
    e.di = static_cast<uint8_t>(di);
}

// `count` bits of `value`, lowest first; each is data with the clock low, clock high, clock low.
void bits(expected_run& e, int ce, unsigned value, int count) {
    for (int i = 0; i < count; ++i) {
        int bit = (value >> i) & 1;
        line_change(e, ce, 0, bit);
        line_change(e, ce, 1, bit);
        line_change(e, ce, 0, bit);
    }
}

} // namespace

void text(expected_run& e, const std::string& s) {
    e.out += s;
}

void status_and_menu(expected_run& e) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "LED Zone %x, Valeur: ", e.zone & 0xFF);
    for (uint8_t b : e.buffer)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%x ", b);
    e.out += std::string(line) + "\n" + menu_text;
}

void frame(expected_run& e, int dd) {
    line_change(e, 0, 0, e.di);
    bits(e, 0, 0x41, 8);
    line_change(e, 1, 0, e.di);
    for (int i = 0; i < 6; ++i)
        bits(e, 1, e.buffer[i], 8);
    bits(e, 1, e.buffer[6] & 0x0F, 4);
    bits(e, 1, 0, 2);
    bits(e, 1, dd == 0 ? e.control : 0, 8);
    bits(e, 1, static_cast<unsigned>(dd), 2);
    line_change(e, 0, 0, e.di);
}

void configure(expected_run& e, int port_count, bool osc_stop) {
    line_change(e, 0, 0, 0);
    e.control = static_cast<uint8_t>((port_count * 2) | 0x20 | (osc_stop ? 0x80 : 0));
    expected_run blank = e;
    for (uint8_t& b : blank.buffer)
        b = 0;
    frame(blank, 0);
    e.out = blank.out;
    e.writes = blank.writes;
    e.di = blank.di;
}

expected_run startup() {
    expected_run e;
    configure(e, 0, false);
    status_and_menu(e);
    return e;
}
