#include "console.h"

#include "ending.h"
#include "entry.h"
#include "lc75824/lc75824.h"
#include "menu.h"
#include "output.h"
#include "port/port.h"
#include "streams.h"

#include <cstdint>
#include <cstring>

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

// Set when a standard stream let the session down (an unreadable input, a failed write, a
// failed read): the session ends with status 1, whatever else it did.
bool stream_trouble = false;

// A script saved as UTF-16 has a 0 byte beside every character: no entry in it could be read
// as meant, so it is refused whole, before anything is sent, with what to do about it.
void refuse_encoding(input_start start) {
    std::fprintf(stderr,
                 "lc75824-test: the input is UTF-16 (%s), which this tool cannot read; save the "
                 "script as ANSI or UTF-8 (Notepad: Save As, Encoding; PowerShell: Set-Content "
                 "-Encoding ASCII)\n",
                 start == start_utf16_be ? "big-endian, FE FF" : "little-endian, FF FE");
    stream_trouble = true;
}

// A standard output that cannot take the text (a full disk, EIO) does not stop the session:
// the chip still gets every transfer. The first failure is said once, as soon as it is known.
// A reader gone is an ending instead, said nothing about, as a shell pipeline expects.
void check_output() {
    if (output_report_failure())
        stream_trouble = true;
}

// Writes out what is on screen and reads one entry into *target. An entry read while an
// ending came is not acted on.
entry_result next_entry(int* target) {
    output_flush();
    check_output();
    if (ending_requested())
        return entry_end;
    entry_result entry = read_entry(input, target);
    if (ending_requested())
        return entry_end;
    if (entry == entry_utf16)
        refuse_encoding(entry_start(input));
    if (entry == entry_failed) {
        // Taken as the end of the input, which it is for this session, but not a clean one.
        std::fprintf(stderr, "lc75824-test: standard input: %s\n", std::strerror(entry_error()));
        stream_trouble = true;
    }
    return entry;
}

// Prints `prompt` and reads one entry into *target, asking again after a rejected entry.
// Returns false when there is no entry to be had: the run then ends as after 200.
bool ask(const char* prompt, int* target) {
    for (;;) {
        if (ending_requested())
            return false;
        // Not printf: besides its format parsing, the Windows build's printf writes a text that
        // goes on past a line feed in two pieces, two console writes for one entry.
        std::fputs(prompt, stdout);
        switch (next_entry(target)) {
        case entry_read: return true;
        case entry_rejected: break;
        default: return false;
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
    while (menu_choice != end_choice && !ending_requested()) {
        print_status(static_cast<uint8_t>(led_zone), display_buffer);
        print_menu();
        entry_result entry = next_entry(&menu_choice);
        if (entry == entry_rejected)
            continue;
        if (entry != entry_read)
            return;
        if (!run_command())
            return;
    }
}

} // namespace

int console_run(std::FILE* in) {
    input = in;
    streams_begin();
    output_begin();
    // A script in a file is looked at before the port is touched, so a refused one sends
    // nothing at all; other inputs can only be looked at once their first bytes come.
    if (entry_input_is_file(in) && entry_start(in) != start_plain) {
        refuse_encoding(entry_start(in));
        return 1;
    }
    if (port_open(0) == -1) {
        std::printf("%s", open_failed_text);
        output_flush();
        check_output();
        return -1;
    }
    // From here on an ending lets the transfer under way finish and the library be released.
    ending_begin();
    configure(0, 0, 0);
    menu_choice = 1;
    menu_cycle();
    port_close();
    // What the last command printed goes out after the library's release, as it always has.
    output_flush();
    check_output();
    if (ending_requested())
        return ending_status();
    return stream_trouble ? 1 : 0;
}

void console_reset() {
    menu_choice = 1;
    led_zone = 0;
    value = 0;
    for (uint8_t& byte : display_buffer)
        byte = 0;
    input = nullptr;
    stream_trouble = false;
    entry_reset();
    ending_reset();
}
