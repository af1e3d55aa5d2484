/*
 * Builds in one expected_run what a session should print and write to the port, one step per call,
 * so the calls must follow the session's order. A transfer adds to both out and writes, while
 * plain texts add to out alone. A frame reuses the control byte that configure stored and the DI
 * level the previous transfer left.
 */
#include "expected.h"

#include "tests/common/operator_texts.h"
#include "tests/common/transfer_lines.h"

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

// The transfer's line changes, each written to the port and echoed as one digit.
void send(expected_run& e, const transfer_lines& t) {
    for (uint8_t lines : t.writes) {
        e.writes.push_back(lines);
        e.out += std::string(1, "01234567"[lines]) + " ";
    }
    e.di = static_cast<uint8_t>(t.writes.back() & wire::di);
}

} // namespace

void text(expected_run& e, const std::string& s) {
    e.out += s;
}

void status_and_menu(expected_run& e) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "LED Zone %x, Valeur: ", e.zone & 0xFF);
    // Bytes print in hexadecimal without padding, so the line takes at most 21 + 8 * 3 = 45
    // characters and fits.
    for (uint8_t b : e.buffer)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%x ", b);
    e.out += std::string(line) + "\n" + menu_text;
}

void frame(expected_run& e, int dd) {
    send(e, data_transfer(e.buffer, static_cast<uint8_t>(dd), e.control, e.di));
}

void configure(expected_run& e, int port_count, bool osc_stop) {
    // For example, 3 ports with osc_stop give 0x06 | 0x20 | 0x80 = 0xA6.
    e.control = static_cast<uint8_t>((port_count * 2) | 0x20 | (osc_stop ? 0x80 : 0));
    send(e, configuration_transfer(e.control));
}

expected_run startup() {
    expected_run e;
    configure(e, 0, false);
    status_and_menu(e);
    return e;
}
