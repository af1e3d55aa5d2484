/*
 * Records data register states as a VCD, through a record buffer in front of the output file.
 * vcd_open resets the state, vcd_start writes the header straight to the file and so must come
 * before the first vcd_write, and vcd_close adds the last stamp and empties the buffer. Signal and
 * value texts come from two tables built at compile time, leaving only the time stamp to be
 * formatted for each record.
 */
#include "vcd.h"

#include "outputs/number_format.h"
#include "outputs/output_file.h"
#include "outputs/record_buffer.h"

#include <cstring>

namespace {

// Identifier codes of the signals, in the order of their line bits (DI, CL, CE).
constexpr char line_codes[3] = {'#', '"', '!'};
constexpr char data_code = '$';

const char header[] = "$comment LC75824 virtual chip: parallel-port data register, D0 = DI, "
                      "D1 = CL, D2 = CE $end\n"
                      "$timescale 1ns $end\n"
                      "$scope module lc75824 $end\n"
                      "$var wire 1 ! CE $end\n"
                      "$var wire 1 \" CL $end\n"
                      "$var wire 1 # DI $end\n"
                      "$var real 64 $ data $end\n"
                      "$upscope $end\n"
                      "$enddefinitions $end\n"
                      "#0\n"
                      "$dumpvars\n"
                      "0!\n"
                      "0\"\n"
                      "0#\n"
                      "r0 $\n"
                      "$end\n";

// A piece of a record from a table: copied whole (16 bytes), then `length` of it taken.
struct piece {
    // The longest text is nine bytes, three changed lines of three bytes each; a value takes at
    // most seven, as in "r255 $\n". With the length, a piece fills 16 bytes.
    char text[15];
    uint8_t length;
};

// The lines that changed, by (changed lines << 3 | new lines): "1#\n" for DI rising, and so on,
// DI first.
struct line_pieces {
    piece of[64];
};
constexpr line_pieces make_line_pieces() {
    line_pieces table{};
    for (int changed = 0; changed < 8; ++changed) {
        for (int lines = 0; lines < 8; ++lines) {
            piece& p = table.of[changed << 3 | lines];
            for (int line = 0; line < 3; ++line) {
                if ((changed & (1 << line)) != 0) {
                    p.text[p.length++] = (lines & (1 << line)) != 0 ? '1' : '0';
                    p.text[p.length++] = line_codes[line];
                    p.text[p.length++] = '\n';
                }
            }
        }
    }
    return table;
}

// The data byte as the real variable's value: "r<decimal> $\n".
struct value_pieces {
    piece of[256];
};
constexpr value_pieces make_value_pieces() {
    value_pieces table{};
    for (int value = 0; value < 256; ++value) {
        piece& p = table.of[value];
        p.text[p.length++] = 'r';
        if (value >= 100)
            p.text[p.length++] = static_cast<char>('0' + value / 100);
        // Tests the whole value, not the digit, so that an inner zero is kept: 205 becomes "r205",
        // not "r25".
        if (value >= 10)
            p.text[p.length++] = static_cast<char>('0' + value / 10 % 10);
        p.text[p.length++] = static_cast<char>('0' + value % 10);
        p.text[p.length++] = ' ';
        p.text[p.length++] = data_code;
        p.text[p.length++] = '\n';
    }
    return table;
}

constexpr line_pieces line_changes = make_line_pieces();
constexpr value_pieces values = make_value_pieces();

char* put_piece(char* out, const piece& p) {
    // Copies the unused tail too; the next piece overwrites it, and the end given to record_end
    // leaves it out.
    std::memcpy(out, p.text, sizeof p.text);
    return out + p.length;
}

char* put_time(char* out, uint64_t time) {
    *out++ = '#';
    out = format_decimal(out, time);
    *out++ = '\n';
    return out;
}

} // namespace

bool vcd_open(vcd_waveform* vcd, output_registry* outputs, const char* label, const char* path) {
    // Matches the zeros the header dumps at time 0, so the first write lists just the lines that
    // are high.
    vcd->last_value = 0;
    vcd->records.used = 0;
    return output_open(outputs, &vcd->file, label, path, false);
}

void vcd_start(vcd_waveform* vcd) {
    output_write(&vcd->file, header, sizeof header - 1);
}

bool vcd_on(const vcd_waveform& vcd) {
    return vcd.file.stream != nullptr;
}

void vcd_write(vcd_waveform* vcd, uint64_t time_ns, uint8_t byte) {
    if (vcd->file.stream == nullptr)
        return;
    // Only the three signal bits are compared: going from 1 to 5 gives changed 4, and entry 4 << 3
    // | 5 = 37 writes "1!\n" alone. The data value below is written even when nothing changed.
    unsigned changed = (byte ^ vcd->last_value) & 7u;
    vcd->last_value = byte;
    char* out = record_start(&vcd->records, &vcd->file);
    out = put_time(out, time_ns);
    out = put_piece(out, line_changes.of[changed << 3 | (byte & 7u)]);
    out = put_piece(out, values.of[byte]);
    record_end(&vcd->records, out);
}

void vcd_close(vcd_waveform* vcd, uint64_t end_ns) {
    if (vcd->file.stream == nullptr)
        return;
    char* out = record_start(&vcd->records, &vcd->file);
    record_end(&vcd->records, put_time(out, end_ns));
    // Records may still be waiting in the buffer, so they are handed over before the file is
    // closed.
    record_drain(&vcd->records, &vcd->file);
    output_close(&vcd->file);
}
