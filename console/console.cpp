#include "console.h"

#include "../lc75824/lc75824.h"
#include "../port/port.h"
#include "entry.h"
#include "menu.h"
#include "output.h"

#include <cstdint>

namespace {

constexpr int end_choice = 200;
constexpr int last_value = 200; // ends command 3's value loop, after being sent itself

// Console state for the whole run. Commands 3 and 5 read their port count and byte index into
// the menu choice, so the end test sees whatever was read into it last (a port count of 200
// ends the run once command 3 is over).
int menu_choice = 1;
int led_zone = 0;
int value = 0;
uint8_t display_buffer[8] = {};

// Where the entries come from.
std::FILE* input = nullptr;

// Prints `prompt` and reads one entry into *target, asking again after a rejected entry.
// Returns false at the end of input: the run then ends as after 200.
bool ask(const char* prompt, int* target) {
    for (;;) {
        std::printf("%s", prompt);
        output_flush();
        switch (read_entry(input, target)) {
        case entry_read: return true;
        case entry_end: return false;
        case entry_rejected: break;
        }
    }
}

bool fixed_ports() {
    if (!ask(port_count_prompt, &menu_choice))
        return false;
    do {
        if (!ask(value_prompt, &value))
            return false;
        configure(static_cast<uint8_t>(menu_choice), 0, 0);
        display_buffer[0] = static_cast<uint8_t>(value);
        send_frame(display_buffer, 0);
    } while (value != last_value);
    return true;
}

bool segment_byte() {
    if (!ask(byte_index_prompt, &menu_choice))
        return false;
    if (!ask(byte_value_prompt, &value))
        return false;
    // An index outside the buffer stores and sends nothing.
    if (menu_choice < 0 || menu_choice >= static_cast<int>(sizeof display_buffer))
        return true;
    display_buffer[menu_choice] = static_cast<uint8_t>(value);
    send_frame(display_buffer, static_cast<uint8_t>(led_zone));
    return true;
}

// Carries out the command in menu_choice. Returns false when input ended during it.
bool run_command() {
    switch (menu_choice) {
    case 1: configure(0, 0, 0); return true;
    case 2: configure(0, 0, 1); return true;
    case 3: return fixed_ports();
    case 4: return ask(led_zone_prompt, &led_zone);
    case 5: return segment_byte();
    default: return true;
    }
}

void menu_cycle() {
    while (menu_choice != end_choice) {
        print_status(static_cast<uint8_t>(led_zone), display_buffer);
        print_menu();
        output_flush();
        entry_result entry = read_entry(input, &menu_choice);
        if (entry == entry_end)
            return;
        if (entry == entry_rejected)
            continue;
        if (!run_command())
            return;
    }
}

} // namespace

int console_run(std::FILE* in) {
    input = in;
    output_begin();
    if (port_open(0) == -1) {
        std::printf("%s", open_failed_text);
        return -1;
    }
    configure(0, 0, 0);
    menu_choice = 1;
    menu_cycle();
    port_close();
    return 0;
}

void console_reset() {
    menu_choice = 1;
    led_zone = 0;
    value = 0;
    for (uint8_t& byte : display_buffer)
        byte = 0;
    input = nullptr;
}
