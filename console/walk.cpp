#include "walk.h"

#include "ending.h"
#include "menu.h"
#include "output.h"
#include "port/port.h"
#include "portmap/port_map.h"
#include "streams.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The chip's lines in the order they are walked: the data bit each is wired to and the chip's
// input it reaches. Data line Dn is on pin n + 2 of the port's DB-25.
struct walked_line {
    uint8_t data_bit;
    char input[3];
};
constexpr walked_line walked_lines[] = {
    {chip_ce_data_bit, "CE"},
    {chip_cl_data_bit, "CL"},
    {chip_di_data_bit, "DI"},
};

// Half the period of a toggling line: about 1 Hz, slow enough for an LED or a meter's eye.
constexpr uint32_t toggle_half_period_ms = 500;

// The texts, in the menu's single-byte encoding (é 0xE9, à 0xE0; the é of "Entrée" in octal,
// 351, since a hexadecimal escape would take the "e" after it for a digit); each prompt ends as
// the menu's prompts do, with the space that opens the next line.
const char intro_text[] = "Test des lignes (masse: broches 18 \xE0 25 du DB-25)\n ";
const char held_text[] = ": haute seule, Entr\351e pour continuer\n ";
const char toggled_text[] = ": clignote (1 Hz), Entr\351e pour continuer\n ";
const char end_text[] = "Toutes les lignes basses, fin du test\n";

// Bytes read from the input and not yet looked at, and whether it is over (its end, a failed
// read, an ending): only its line feeds count, each one an Enter.
uint8_t block[256];
int block_next = 0;
int block_end = 0;
bool input_over = false;

std::FILE* input = nullptr;

// Set when a standard stream let the walk down: the walk ends with status 1.
bool stream_trouble = false;

// As a session does: a standard output that cannot take the text is said once, a reader gone
// is an ending.
void flush_output() {
    output_flush();
    if (output_report_failure())
        stream_trouble = true;
}

// "D2 (broche 4) -> CE" and the rest of the prompt.
void print_prompt(const walked_line& line, const char* rest) {
    char head[] = "Dn (broche n) -> ";
    head[1] = static_cast<char>('0' + line.data_bit);
    head[11] = static_cast<char>('2' + line.data_bit);
    std::fputs(head, stdout);
    std::fputs(line.input, stdout);
    std::fputs(rest, stdout);
}

// Takes the bytes up to the next line feed already read; false when there is none among them.
bool take_line() {
    while (block_next < block_end) {
        if (block[block_next++] == '\n')
            return true;
    }
    return false;
}

enum enter_result : uint8_t {
    enter_typed,   // the operator pressed Enter
    enter_not_yet, // the time ran out first
    enter_never,   // the input is over, or an ending came: the walk ends
};

// Shows what was printed and waits for an Enter: for ever, or `milliseconds` when `timed`.
enter_result wait_for_enter(bool timed, uint32_t milliseconds) {
    flush_output();
    int fd = fileno(input);
    for (;;) {
        if (take_line())
            return enter_typed;
        if (input_over || ending_requested())
            return enter_never;
        if (timed) {
            wait_result waited = ending_wait_readable_within(fd, milliseconds);
            if (waited == wait_timed_out)
                return enter_not_yet;
            if (waited == wait_ended)
                return enter_never;
        } else if (!ending_wait_readable(fd)) {
            return enter_never;
        }
        int n = static_cast<int>(read(fd, block, sizeof block));
        ending_wait_over();
        if (n > 0) {
            block_next = 0;
            block_end = n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue; // a signal that is no ending, or one the wait will now report
        if (n < 0) {
            std::fprintf(stderr, "lc75824-test: standard input: %s\n", std::strerror(errno));
            stream_trouble = true;
        }
        ending_settle(fd);
        input_over = true;
    }
}

// The line alone high, until Enter. False when the walk is to end.
bool hold(const walked_line& line) {
    port_write_data(1 << line.data_bit);
    print_prompt(line, held_text);
    return wait_for_enter(false, 0) == enter_typed;
}

// The line alone toggling, high first, until Enter. False when the walk is to end.
bool toggle(const walked_line& line) {
    print_prompt(line, toggled_text);
    for (uint8_t high = 1;; high ^= 1) {
        port_write_data(high << line.data_bit);
        enter_result entered = wait_for_enter(true, toggle_half_period_ms);
        if (entered != enter_not_yet)
            return entered == enter_typed;
    }
}

// Every step in turn; true when the operator went through them all.
bool walk_steps() {
    for (const walked_line& line : walked_lines) {
        if (!hold(line))
            return false;
    }
    for (const walked_line& line : walked_lines) {
        if (!toggle(line))
            return false;
    }
    return true;
}

} // namespace

int walk_run(std::FILE* in) {
    input = in;
    streams_begin();
    output_begin();
    if (port_open(0) == -1) {
        std::fputs(open_failed_text, stdout);
        flush_output();
        return -1;
    }
    ending_begin();
    ending_lower_lines_at_end();
    std::fputs(intro_text, stdout);
    bool completed = walk_steps();
    port_write_data(0);
    port_close();
    if (completed)
        std::fputs(end_text, stdout);
    flush_output();
    if (ending_requested())
        return ending_status();
    return stream_trouble ? 1 : 0;
}
