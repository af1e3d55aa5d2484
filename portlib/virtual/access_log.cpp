#include "access_log.h"

#include "outputs/number_format.h"
#include "outputs/output_file.h"
#include "outputs/record_buffer.h"

namespace {

output_file log_file;
record_buffer records;

// "<direction> 0x<address> 0x<value>\n", by table: it runs on every access.
template <size_t size>
void log_line(const char (&direction)[size], uint16_t address, uint16_t value) {
    if (log_file.stream == nullptr)
        return;
    char* out = record_start(&records, &log_file);
    out = format_text(out, direction);
    out = format_hex4(out, address);
    out = format_text(out, " 0x");
    out = format_hex4(out, value);
    *out++ = '\n';
    record_end(&records, out);
}

} // namespace

bool access_log_open(const char* path) {
    records.used = 0;
    return output_open(&log_file, "VCHIP_LOG", path, true);
}

bool access_log_on() {
    return log_file.stream != nullptr;
}

void access_log_close() {
    if (log_file.stream != nullptr)
        record_drain(&records, &log_file);
    output_close(&log_file);
}

void access_log_write(uint16_t address, uint16_t value) {
    log_line("out 0x", address, value);
}
void access_log_read(uint16_t address, uint16_t value) {
    log_line("in 0x", address, value);
}
