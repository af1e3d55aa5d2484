// What a run of the tool must show and write, built up step by step from the console's texts
// and the chip's transfer layout, independently of the tool's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct expected_run {
    std::string out;             // standard output, byte for byte
    std::vector<uint8_t> writes; // data-register writes, in order
    uint8_t di = 0;              // DI as the last line change left it
    uint8_t control = 0;         // the chip's control byte as last configured
    int zone = 0;
    uint8_t buffer[8] = {};
};

// Prompts and texts exactly as the operator sees them.
extern const char* const menu_text;
extern const char* const port_count_prompt;
extern const char* const value_prompt;
extern const char* const zone_prompt;
extern const char* const index_prompt;
extern const char* const byte_value_prompt;
extern const char* const open_failed;
// What the virtual chip says on standard error at every load, before anything else.
extern const std::string virtual_chip_notice;

void text(expected_run& e, const std::string& s);
// The status line for e.zone and e.buffer, then the menu.
void status_and_menu(expected_run& e);
// A configuration transfer: lines reset, then the control byte with blank zone-0 data.
void configure(expected_run& e, int port_count, bool osc_stop);
// A transfer of e.buffer to `dd`.
void frame(expected_run& e, int dd);
// What the tool shows when it starts with a working port: initialisation, status, menu.
expected_run startup();
