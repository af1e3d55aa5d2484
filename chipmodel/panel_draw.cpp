#include "panel_draw.h"

#include "chip.h"
#include "outputs/number_format.h"
#include "transfer_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

// Text appended by hand, never past `limit`.
struct text {
    char* out;
    size_t length;
    size_t limit;
};

void put_bytes(text* t, const char* bytes, size_t length) {
    size_t room = t->limit - t->length;
    if (length > room)
        length = room;
    std::memcpy(t->out + t->length, bytes, length);
    t->length += length;
}

void put(text* t, const char* s) {
    put_bytes(t, s, std::strlen(s));
}

void put_char(text* t, char c) {
    if (t->length < t->limit)
        t->out[t->length++] = c;
}

// Numbers and bytes are formatted into a small scratch, so that the limit holds for them too.
void put_formatted(text* t, const char* scratch, const char* end) {
    put_bytes(t, scratch, static_cast<size_t>(end - scratch));
}

void put_number(text* t, unsigned number) {
    char scratch[20];
    put_formatted(t, scratch, format_decimal(scratch, number));
}

int cell_x(int bit) {
    return grid_left + bit * (cell_width + cell_gap) + (bit / 8) * byte_gap;
}

// The panel's words for a row's bytes and the control fields.
constexpr display_words row_bytes = {"", " ", "", number_form::hex};
constexpr control_words control_fields = {
    "control 0x",
    number_form::hex,
    {": port count ", ", bit 5 ", ", second flag ", ", osc stop "},
    "",
};

void put_row_bytes(text* t, uint64_t display) {
    char scratch[transfer_text_max];
    put_formatted(t, scratch, chip_put_display(scratch, display, row_bytes));
}

void put_control(text* t, const chip_memory& memory) {
    if (!memory.control_latched) {
        put(t, "control: none latched yet");
        return;
    }
    char scratch[transfer_text_max];
    put_formatted(t, scratch, chip_put_control(scratch, memory.control, true, control_fields));
}

const char title_before_count[] = "LC75824 virtual chip: display memory after ";
const char title_after_count[] = " latches";

void put_title(text* t, uint32_t latches) {
    put(t, title_before_count);
    put_number(t, latches);
    put(t, title_after_count);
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

void put_cell(text* t, int dd, int bit, bool on) {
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

// The SVG is the same text from one latch to the next but for the latch count, the cells' state,
// the rows' bytes and the control fields. Everything else, and each cell in both its states, is
// drawn once into this template, the first time any panel is drawn, and never changes; a redraw
// then only copies pieces and formats those few fields.
struct slice {
    uint32_t offset;
    uint32_t length;
};

struct svg_template {
    slice before_count;                            // up to "display memory after "
    slice after_count;                             // " latches", column labels, row 0's label
    slice cell[chip_blocks][chip_display_bits][2]; // dark, lit
    slice before_bytes[chip_blocks];               // the row bytes' text element
    slice after_bytes[chip_blocks];                // its end, the next row's label or the footer's
    slice end;                                     // after the control fields
    char text[2 * panel_draw_max];
};

// Runs `draw` into the template's text and returns the slice it drew.
template <typename Draw> slice prepare(text* t, Draw draw) {
    size_t start = t->length;
    draw(t);
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(t->length - start)};
}

void put_row_label(text* t, int dd) {
    put_attribute(t, "<text x=\"8\" y=\"", grid_top + dd * row_pitch + 15);
    put(t, " fill=\"#e0e0e0\">DD ");
    put_number(t, static_cast<unsigned>(dd));
    put(t, "</text>\n");
}

void prepare_row(svg_template* svg, text* whole, int dd) {
    // A row's dark cells one after the other, then its lit cells: a run of cells in one state is
    // then one piece of the template.
    for (int on = 0; on < 2; ++on)
        for (int bit = 0; bit < chip_display_bits; ++bit)
            svg->cell[dd][bit][on] =
                prepare(whole, [&](text* t) { put_cell(t, dd, bit, on != 0); });
    svg->before_bytes[dd] = prepare(whole, [&](text* t) {
        put_attribute(t, "<text x=\"", bytes_left);
        put_attribute(t, " y=\"", grid_top + dd * row_pitch + 15);
        put(t, " fill=\"#a0a0a0\">");
    });
    svg->after_bytes[dd] = prepare(whole, [&](text* t) {
        put(t, "</text>\n");
        if (dd + 1 < chip_blocks) {
            put_row_label(t, dd + 1);
        } else {
            put_attribute(t, "<text x=\"8\" y=\"", footer_top);
            put(t, " fill=\"#e0e0e0\">");
        }
    });
}

void prepare_svg(svg_template* svg) {
    text whole = {svg->text, 0, sizeof svg->text};
    svg->before_count = prepare(&whole, [](text* t) {
        put(t, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
               "xmlns=\"http://www.w3.org/2000/svg\"");
        put_attribute(t, " width=\"", svg_width);
        put_attribute(t, " height=\"", svg_height);
        put(t, " viewBox=\"0 0 ");
        put_number(t, svg_width);
        put_char(t, ' ');
        put_attribute(t, "", svg_height);
        put(t, " font-family=\"monospace\" font-size=\"12\">\n"
               "<rect width=\"100%\" height=\"100%\" fill=\"#101010\"/>\n"
               "<text x=\"8\" y=\"20\" fill=\"#e0e0e0\" font-size=\"14\">");
        put(t, title_before_count);
    });
    svg->after_count = prepare(&whole, [](text* t) {
        put(t, title_after_count);
        put(t, "</text>\n<g fill=\"#a0a0a0\" font-size=\"9\">\n");
        for (int bit = 0; bit < chip_display_bits; ++bit)
            put_column_label(t, bit);
        put(t, "</g>\n");
        put_row_label(t, 0);
    });
    for (int dd = 0; dd < chip_blocks; ++dd)
        prepare_row(svg, &whole, dd);
    svg->end = prepare(&whole, [](text* t) { put(t, "</text>\n</svg>\n"); });
}

// The template, a constant once drawn: every panel of every chip model shares it.
const svg_template& svg_pieces() {
    static const svg_template svg = [] {
        svg_template drawn{};
        prepare_svg(&drawn);
        return drawn;
    }();
    return svg;
}

void put_slice(text* t, const svg_template& svg, slice piece) {
    put_bytes(t, svg.text + piece.offset, piece.length);
}

// The text panel's cells of one display byte, bit 0 first: "#" lit, "." dark.
struct cell_rows {
    char of[256][8];
};
constexpr cell_rows make_cell_rows() {
    cell_rows rows{};
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            rows.of[byte][bit] = (byte >> bit & 1) != 0 ? '#' : '.';
    return rows;
}
constexpr cell_rows cell_text = make_cell_rows();

void put_cells(text* t, uint8_t byte, int count) {
    put_bytes(t, cell_text.of[byte], static_cast<size_t>(count));
}

} // namespace

size_t panel_draw_svg(char* out, const chip_memory& memory) {
    const svg_template& svg = svg_pieces();
    text t = {out, 0, panel_draw_max};
    put_slice(&t, svg, svg.before_count);
    put_number(&t, memory.latches);
    put_slice(&t, svg, svg.after_count);
    for (int dd = 0; dd < chip_blocks; ++dd) {
        uint64_t display = memory.display[dd];
        for (int bit = 0; bit < chip_display_bits;) {
            unsigned on = display >> bit & 1;
            // The run ends at the next cell in the other state.
            uint64_t others = (on != 0 ? ~display : display) >> bit;
            int end = others == 0 ? chip_display_bits : bit + std::countr_zero(others);
            if (end > chip_display_bits)
                end = chip_display_bits;
            slice first = svg.cell[dd][bit][on];
            slice last = svg.cell[dd][end - 1][on];
            put_slice(&t, svg, {first.offset, last.offset + last.length - first.offset});
            bit = end;
        }
        put_slice(&t, svg, svg.before_bytes[dd]);
        put_row_bytes(&t, display);
        put_slice(&t, svg, svg.after_bytes[dd]);
    }
    put_control(&t, memory);
    put_slice(&t, svg, svg.end);
    return t.length;
}

size_t panel_draw_text(char* out, const chip_memory& memory) {
    text t = {out, 0, panel_draw_max};
    put_title(&t, memory.latches);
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
        uint64_t display = memory.display[dd];
        for (int byte = 0; byte < 6; ++byte) {
            put_cells(&t, static_cast<uint8_t>(display >> (8 * byte)), 8);
            put_char(&t, ' ');
        }
        put_cells(&t, static_cast<uint8_t>(display >> 48), chip_display_bits - 48);
        put(&t, "   ");
        put_row_bytes(&t, display);
        put_char(&t, '\n');
    }
    put_control(&t, memory);
    put_char(&t, '\n');
    return t.length;
}
