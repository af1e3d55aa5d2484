#include "panel_draw.h"

#include "chip.h"

#include <cstdint>

namespace {

// SVG geometry, in pixels.
constexpr int cell_width = 14;
constexpr int cell_height = 22;
constexpr int cell_gap = 2;
constexpr int byte_gap = 6; // extra space after every 8 bits
constexpr int grid_left = 56;
constexpr int grid_top = 78;
constexpr int row_pitch = cell_height + 2 * cell_gap;
constexpr int bytes_left = grid_left + 52 * (cell_width + cell_gap) + 6 * byte_gap + 12;
constexpr int svg_width = bytes_left + 150;
constexpr int footer_top = grid_top + chip_blocks * row_pitch + 22;
constexpr int svg_height = footer_top + 24;

const char lit_colour[] = "#ffb000";
const char dark_colour[] = "#303030";

// Text appended by hand: the panel is redrawn after every latch, and formatting 208 cells
// through printf would cost more than the transfer itself.
struct text {
    char* out;
    size_t length;
};

void put(text* t, const char* s) {
    while (*s != '\0' && t->length < panel_draw_max)
        t->out[t->length++] = *s++;
}

void put_char(text* t, char c) {
    if (t->length < panel_draw_max)
        t->out[t->length++] = c;
}

void put_number(text* t, unsigned number) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        put_char(t, digits[--count]);
}

void put_hex(text* t, unsigned value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        put_char(t, "0123456789abcdef"[(value >> shift) & 0xF]);
}

bool lit(int dd, int bit) {
    return ((chip_state().display[dd] >> bit) & 1) != 0;
}

int cell_x(int bit) {
    return grid_left + bit * (cell_width + cell_gap) + (bit / 8) * byte_gap;
}

void put_row_bytes(text* t, int dd) {
    uint64_t display = chip_state().display[dd];
    for (int byte = 0; byte < 6; ++byte) {
        put_hex(t, static_cast<unsigned>((display >> (8 * byte)) & 0xFF), 2);
        put_char(t, ' ');
    }
    put_hex(t, static_cast<unsigned>((display >> 48) & 0xF), 1);
}

void put_control(text* t) {
    const chip_memory& memory = chip_state();
    if (!memory.control_latched) {
        put(t, "control: none latched yet");
        return;
    }
    uint8_t control = memory.control;
    put(t, "control 0x");
    put_hex(t, control, 2);
    put(t, ": port count ");
    put_number(t, chip_port_count_of(control));
    put(t, ", bit 5 ");
    put_number(t, chip_bit5_of(control));
    put(t, ", second flag ");
    put_number(t, chip_second_flag_of(control));
    put(t, ", osc stop ");
    put_number(t, chip_osc_stop_of(control));
}

void put_title(text* t) {
    put(t, "LC75824 virtual chip: display memory after ");
    put_number(t, chip_state().latches);
    put(t, " latches");
}

// put_attribute(t, " x=\"", 12) gives  x="12"
void put_attribute(text* t, const char* name, int value) {
    put(t, name);
    put_number(t, static_cast<unsigned>(value));
    put_char(t, '"');
}

void put_column_label(text* t, int bit) {
    unsigned x = static_cast<unsigned>(cell_x(bit) + cell_width / 2);
    unsigned y = static_cast<unsigned>(grid_top - 6);
    put(t, "<text x=\"");
    put_number(t, x);
    put(t, "\" y=\"");
    put_number(t, y);
    put(t, "\" transform=\"rotate(-90 ");
    put_number(t, x);
    put_char(t, ' ');
    put_number(t, y);
    put(t, ")\" dominant-baseline=\"middle\">D");
    put_number(t, static_cast<unsigned>(bit + 1));
    put(t, "</text>\n");
}

void put_cell(text* t, int dd, int bit) {
    bool on = lit(dd, bit);
    const char* state = on ? "lit" : "dark";
    put(t, "<rect id=\"dd");
    put_number(t, static_cast<unsigned>(dd));
    put(t, "-d");
    put_number(t, static_cast<unsigned>(bit + 1));
    put(t, "\" class=\"");
    put(t, state);
    put_char(t, '"');
    put_attribute(t, " x=\"", cell_x(bit));
    put_attribute(t, " y=\"", grid_top + dd * row_pitch);
    put_attribute(t, " width=\"", cell_width);
    put_attribute(t, " height=\"", cell_height);
    put(t, " fill=\"");
    put(t, on ? lit_colour : dark_colour);
    put(t, "\"><title>DD ");
    put_number(t, static_cast<unsigned>(dd));
    put(t, " D");
    put_number(t, static_cast<unsigned>(bit + 1));
    put_char(t, ' ');
    put(t, state);
    put(t, "</title></rect>\n");
}

} // namespace

size_t panel_draw_svg(char* out) {
    text t = {out, 0};
    put(&t,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"");
    put_attribute(&t, " width=\"", svg_width);
    put_attribute(&t, " height=\"", svg_height);
    put(&t, " viewBox=\"0 0 ");
    put_number(&t, svg_width);
    put_char(&t, ' ');
    put_attribute(&t, "", svg_height);
    put(&t, " font-family=\"monospace\" font-size=\"12\">\n"
            "<rect width=\"100%\" height=\"100%\" fill=\"#101010\"/>\n"
            "<text x=\"8\" y=\"20\" fill=\"#e0e0e0\" font-size=\"14\">");
    put_title(&t);
    put(&t, "</text>\n<g fill=\"#a0a0a0\" font-size=\"9\">\n");
    for (int bit = 0; bit < chip_display_bits; ++bit)
        put_column_label(&t, bit);
    put(&t, "</g>\n");
    for (int dd = 0; dd < chip_blocks; ++dd) {
        int y = grid_top + dd * row_pitch + 15;
        put_attribute(&t, "<text x=\"8\" y=\"", y);
        put(&t, " fill=\"#e0e0e0\">DD ");
        put_number(&t, static_cast<unsigned>(dd));
        put(&t, "</text>\n");
        for (int bit = 0; bit < chip_display_bits; ++bit)
            put_cell(&t, dd, bit);
        put_attribute(&t, "<text x=\"", bytes_left);
        put_attribute(&t, " y=\"", y);
        put(&t, " fill=\"#a0a0a0\">");
        put_row_bytes(&t, dd);
        put(&t, "</text>\n");
    }
    put_attribute(&t, "<text x=\"8\" y=\"", footer_top);
    put(&t, " fill=\"#e0e0e0\">");
    put_control(&t);
    put(&t, "</text>\n</svg>\n");
    return t.length;
}

size_t panel_draw_text(char* out) {
    text t = {out, 0};
    put_title(&t);
    put(&t, " (# lit, . dark)\n      ");
    for (int byte = 0; byte < 7; ++byte) {
        put_char(&t, 'D');
        unsigned label = static_cast<unsigned>(8 * byte + 1);
        put_number(&t, label);
        if (byte < 6)
            put(&t, label < 10 ? "       " : "      ");
    }
    put_char(&t, '\n');
    for (int dd = 0; dd < chip_blocks; ++dd) {
        put(&t, "DD ");
        put_number(&t, static_cast<unsigned>(dd));
        put(&t, "  ");
        for (int bit = 0; bit < chip_display_bits; ++bit) {
            put_char(&t, lit(dd, bit) ? '#' : '.');
            if (bit % 8 == 7)
                put_char(&t, ' ');
        }
        put(&t, "   ");
        put_row_bytes(&t, dd);
        put_char(&t, '\n');
    }
    put_control(&t);
    put_char(&t, '\n');
    return t.length;
}
