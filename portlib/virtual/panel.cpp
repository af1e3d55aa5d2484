/*
 * Draws the chip's display memory as an SVG picture and as a text grid, each optional and each a
 * complete snapshot. Opening checks both paths first, then writes a first version of each, so an
 * unusable path shows up at once rather than at the first update. Every version is read afresh
 * from chip_state(), written to a temporary file beside the target and put in place only when
 * complete. No stream stays open between versions, so closing just switches both panels off.
 */
#include "panel.h"

#include "chip.h"
#include "output_file.h"
#include "replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct panel_file {
    const char* setting;
    bool on;
    bool reported; // a failure has been reported already
    char path[output_path_max];
    // Four more bytes than path, for ".tmp"; the terminator is already counted in output_path_max.
    char temp[output_path_max + 4];
};

panel_file svg = {"VCHIP_PANEL", false, false, {}, {}};
panel_file text = {"VCHIP_PANEL_TEXT", false, false, {}, {}};
// One buffer serves both panels because rewrite closes its file before the next one is opened.
char stream_buffer[output_buffer_size];

// SVG geometry, in pixels.
constexpr int cell_width = 14;
constexpr int cell_height = 22;
constexpr int cell_gap = 2;
constexpr int byte_gap = 6; // extra space after every 8 bits
constexpr int grid_left = 56;
constexpr int grid_top = 78;
constexpr int row_pitch = cell_height + 2 * cell_gap;
// Right of the last cell: 56 + 52 * 16 + 6 * 6 + 12 = 936. The 52 is the number of bits in a row
// and the 6 the number of gaps between its bytes, so both must follow a change of
// chip_display_bits.
constexpr int bytes_left = grid_left + 52 * (cell_width + cell_gap) + 6 * byte_gap + 12;
constexpr int svg_width = bytes_left + 150;
constexpr int footer_top = grid_top + chip_blocks * row_pitch + 22;
constexpr int svg_height = footer_top + 24;

const char lit_colour[] = "#ffb000";
const char dark_colour[] = "#303030";

// Bits count from 0 here but from 1 in the output: bit 0 is shown as D1.
bool lit(int dd, int bit) {
    return ((chip_state().display[dd] >> bit) & 1) != 0;
}

// Lowest byte first, so the hex runs in the same order as the cells from D1 on; the last digit is
// the four bits left above the sixth byte. A row with only D1 and D3 lit reads "05 00 00 00 00 00
// 0".
void put_row_bytes(std::FILE* out, int dd) {
    uint64_t display = chip_state().display[dd];
    for (int byte = 0; byte < 6; ++byte)
        std::fprintf(out, "%02x ", static_cast<unsigned>((display >> (8 * byte)) & 0xFF));
    std::fprintf(out, "%x", static_cast<unsigned>((display >> 48) & 0xF));
}

void put_control(std::FILE* out) {
    const chip_memory& memory = chip_state();
    // Before the first latch the control byte holds nothing the chip was sent, so no fields are
    // printed.
    if (!memory.control_latched) {
        std::fprintf(out, "control: none latched yet");
        return;
    }
    uint8_t control = memory.control;
    std::fprintf(out, "control 0x%02x: port count %u, bit 5 %u, second flag %u, osc stop %u",
                 control, chip_port_count_of(control), chip_bit5_of(control),
                 chip_second_flag_of(control), chip_osc_stop_of(control));
}

void put_title(std::FILE* out) {
    std::fprintf(out, "LC75824 virtual chip: display memory after %u latches",
                 static_cast<unsigned>(chip_state().latches));
}

void write_svg(std::FILE* out) {
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" font-family=\"monospace\" font-size=\"12\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"#101010\"/>\n"
                 "<text x=\"8\" y=\"20\" fill=\"#e0e0e0\" font-size=\"14\">",
                 svg_width, svg_height, svg_width, svg_height);
    put_title(out);
    std::fprintf(out, "</text>\n<g fill=\"#a0a0a0\" font-size=\"9\">\n");
    for (int bit = 0; bit < chip_display_bits; ++bit) {
        int x = grid_left + bit * (cell_width + cell_gap) + (bit / 8) * byte_gap + cell_width / 2;
        int y = grid_top - 6;
        std::fprintf(out,
                     "<text x=\"%d\" y=\"%d\" transform=\"rotate(-90 %d %d)\" "
                     "dominant-baseline=\"middle\">D%d</text>\n",
                     x, y, x, y, bit + 1);
    }
    std::fprintf(out, "</g>\n");
    for (int dd = 0; dd < chip_blocks; ++dd) {
        int y = grid_top + dd * row_pitch;
        std::fprintf(out, "<text x=\"8\" y=\"%d\" fill=\"#e0e0e0\">DD %d</text>\n", y + 15, dd);
        for (int bit = 0; bit < chip_display_bits; ++bit) {
            // The gap grows by one step per full byte: bit 7 is at 56 + 7 * 16 = 168, bit 8 at 56
            // + 8 * 16 + 6 = 190. The column labels use the same sum plus half a cell, so the two
            // must change together.
            int x = grid_left + bit * (cell_width + cell_gap) + (bit / 8) * byte_gap;
            bool on = lit(dd, bit);
            std::fprintf(out,
                         "<rect id=\"dd%d-d%d\" class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" "
                         "height=\"%d\" fill=\"%s\"><title>DD %d D%d %s</title></rect>\n",
                         dd, bit + 1, on ? "lit" : "dark", x, y, cell_width, cell_height,
                         on ? lit_colour : dark_colour, dd, bit + 1, on ? "lit" : "dark");
        }
        std::fprintf(out, "<text x=\"%d\" y=\"%d\" fill=\"#a0a0a0\">", bytes_left, y + 15);
        put_row_bytes(out, dd);
        std::fprintf(out, "</text>\n");
    }
    std::fprintf(out, "<text x=\"8\" y=\"%d\" fill=\"#e0e0e0\">", footer_top);
    put_control(out);
    std::fprintf(out, "</text>\n</svg>\n");
}

void write_text(std::FILE* out) {
    put_title(out);
    std::fprintf(out, " (# lit, . dark)\n      ");
    // Each heading is 9 characters wide, matching eight marks and the space after them in the rows
    // below; the six leading spaces match "DD n  ".
    for (int byte = 0; byte < 6; ++byte)
        std::fprintf(out, "D%-8d", 8 * byte + 1);
    std::fprintf(out, "D%d\n", 8 * 6 + 1);
    for (int dd = 0; dd < chip_blocks; ++dd) {
        std::fprintf(out, "DD %d  ", dd);
        for (int bit = 0; bit < chip_display_bits; ++bit) {
            std::fputc(lit(dd, bit) ? '#' : '.', out);
            if (bit % 8 == 7)
                std::fputc(' ', out);
        }
        std::fprintf(out, "   ");
        put_row_bytes(out, dd);
        std::fprintf(out, "\n");
    }
    put_control(out);
    std::fprintf(out, "\n");
}

// Takes the reason from errno, and speaks once until turn_on clears the flag: later failures of
// the same panel stay silent, even after a good version in between.
void report(panel_file* file, const char* doing, const char* path) {
    if (file->reported)
        return;
    file->reported = true;
    std::fprintf(stderr, "inpout32: cannot %s %s (%s): %s\n", doing, path, file->setting,
                 std::strerror(errno));
}

// Writes the new version beside the file and puts it in place. Returns false after a message.
bool rewrite(panel_file* file, bool as_svg) {
    if (!file->on)
        return true;
    std::FILE* out = std::fopen(file->temp, "wb");
    if (out == nullptr) {
        report(file, "open", file->temp);
        return false;
    }
    // Must come before the first output to the stream.
    std::setvbuf(out, stream_buffer, _IOFBF, sizeof stream_buffer);
    if (as_svg)
        write_svg(out);
    else
        write_text(out);
    // The flush brings out errors still hidden in the buffer, such as a full disk, while the
    // previous version is still in place.
    bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // Closed even after a failed write, so the stream is not leaked and the temporary file can be
    // removed.
    if (std::fclose(out) != 0)
        written = false;
    if (!written) {
        report(file, "write", file->temp);
        std::remove(file->temp);
        return false;
    }
    if (!replace_file(file->temp, file->path)) {
        report(file, "replace", file->path);
        std::remove(file->temp);
        return false;
    }
    return true;
}

// No path, or an empty one, leaves the panel off and counts as success; false means only that the
// path is too long.
bool turn_on(panel_file* file, const char* path) {
    file->on = false;
    file->reported = false;
    if (path == nullptr || *path == '\0')
        return true;
    size_t length = std::strlen(path);
    if (length >= sizeof file->path) {
        std::fprintf(stderr, "inpout32: cannot open %s (%s): path longer than %d bytes\n", path,
                     file->setting, output_path_max - 1);
        return false;
    }
    std::memcpy(file->path, path, length + 1);
    std::memcpy(file->temp, path, length);
    // Five bytes: the suffix and its terminator.
    std::memcpy(file->temp + length, ".tmp", 5);
    file->on = true;
    return true;
}

} // namespace

bool panel_open(const char* svg_path, const char* text_path) {
    if (!turn_on(&svg, svg_path) || !turn_on(&text, text_path)) {
        panel_close();
        return false;
    }
    if (!rewrite(&svg, true) || !rewrite(&text, false)) {
        panel_close();
        return false;
    }
    return true;
}

// Results are dropped on purpose: a failed panel stays on and is tried again at the next update,
// and one panel's failure does not stop the other.
void panel_update() {
    rewrite(&svg, true);
    rewrite(&text, false);
}

void panel_close() {
    svg.on = false;
    text.on = false;
}
