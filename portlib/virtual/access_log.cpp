#include "access_log.h"

#include "outputs/number_format.h"
#include "portmap/port_map.h"

#include <cstdio>

namespace {

// "<direction> 0x<address> 0x<value>\n", by table: it runs on every access.
template <size_t size>
void log_line(access_log* log, const char (&direction)[size], uint16_t address, uint16_t value) {
    if (log->file.stream == nullptr)
        return;
    char* out = record_start(&log->records, &log->file);
    out = format_text(out, direction);
    out = format_hex4(out, address);
    out = format_text(out, " 0x");
    out = format_hex4(out, value);
    *out++ = '\n';
    record_end(&log->records, out);
}

// "# <name> 0x<value>\n", one of the run's first lines.
template <size_t size> void say_port(access_log* log, const char (&name)[size], uint16_t value) {
    char* out = record_start(&log->records, &log->file);
    out = format_text(out, "# ");
    out = format_text(out, name);
    out = format_text(out, " 0x");
    out = format_hex4(out, value);
    *out++ = '\n';
    record_end(&log->records, out);
}

// Whether a file opened for appending already holds something: a regular file whose end is
// past its start. A device or a FIFO, which cannot be sought, holds nothing that is read back.
bool holds_something(std::FILE* stream) {
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return false;
    return std::ftell(stream) > 0;
}

} // namespace

bool access_log_open(access_log* log, output_registry* outputs, const char* path, uint16_t base,
                     uint16_t control) {
    log->records.used = 0;
    if (!output_open(outputs, &log->file, "VCHIP_LOG", path, true))
        return false;
    // The log is appended to, and its reader follows the last base and control it was told: a
    // run after another's in the same file says both, even when they are the standard ones.
    bool after_another = !log->file.created && holds_something(log->file.stream);
    if (base != first_port_base || after_another)
        say_port(log, "base", base);
    if (control != 0 || after_another)
        say_port(log, "control", control);
    return true;
}

bool access_log_on(const access_log& log) {
    return log.file.stream != nullptr;
}

void access_log_close(access_log* log) {
    if (log->file.stream != nullptr)
        record_drain(&log->records, &log->file);
    output_close(&log->file);
}

void access_log_write(access_log* log, uint16_t address, uint16_t value) {
    log_line(log, "out 0x", address, value);
}
void access_log_read(access_log* log, uint16_t address, uint16_t value) {
    log_line(log, "in 0x", address, value);
}
