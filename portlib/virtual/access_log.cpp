#include "access_log.h"

#include "../../chipmodel/output_file.h"

namespace {

output_file log_file;

char* put_hex4(char* out, uint16_t value) {
    static const char digits[] = "0123456789abcdef";
    *out++ = '0';
    *out++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = digits[(value >> shift) & 0xF];
    return out;
}

// "<direction> 0x<address> 0x<value>\n", formatted by hand: it runs on every access.
void log_line(const char* direction, uint16_t address, uint16_t value) {
    if (log_file.stream == nullptr)
        return;
    char line[24];
    char* out = line;
    while (*direction != '\0')
        *out++ = *direction++;
    *out++ = ' ';
    out = put_hex4(out, address);
    *out++ = ' ';
    out = put_hex4(out, value);
    *out++ = '\n';
    output_write(&log_file, line, static_cast<size_t>(out - line));
}

} // namespace

bool access_log_open(const char* path) {
    return output_open(&log_file, "VCHIP_LOG", path, true);
}

bool access_log_on() {
    return log_file.stream != nullptr;
}

void access_log_close() {
    output_close(&log_file);
}

void access_log_write(uint16_t address, uint16_t value) {
    log_line("out", address, value);
}
void access_log_read(uint16_t address, uint16_t value) {
    log_line("in", address, value);
}
