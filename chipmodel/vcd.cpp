#include "vcd.h"

#include "output_file.h"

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

output_file vcd_file;
uint8_t last_value = 0;

char* put_decimal(char* out, uint64_t number) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* put_time(char* out, uint64_t time) {
    *out++ = '#';
    out = put_decimal(out, time);
    *out++ = '\n';
    return out;
}

} // namespace

bool vcd_open(const char* label, const char* path) {
    last_value = 0;
    return output_open(&vcd_file, label, path, false);
}

void vcd_start() {
    output_write(&vcd_file, header, sizeof header - 1);
}

bool vcd_on() {
    return vcd_file.stream != nullptr;
}

void vcd_write(uint64_t time_ns, uint8_t byte) {
    if (vcd_file.stream == nullptr)
        return;
    uint8_t changed = byte ^ last_value;
    last_value = byte;

    char text[64];
    char* out = put_time(text, time_ns);
    for (int line = 0; line < 3; ++line) {
        if ((changed & (1u << line)) != 0) {
            *out++ = (byte & (1u << line)) != 0 ? '1' : '0';
            *out++ = line_codes[line];
            *out++ = '\n';
        }
    }
    *out++ = 'r';
    out = put_decimal(out, byte);
    *out++ = ' ';
    *out++ = data_code;
    *out++ = '\n';
    output_write(&vcd_file, text, static_cast<size_t>(out - text));
}

void vcd_close(uint64_t end_ns) {
    if (vcd_file.stream == nullptr)
        return;
    char text[24];
    char* out = put_time(text, end_ns);
    output_write(&vcd_file, text, static_cast<size_t>(out - text));
    output_close(&vcd_file);
}
