#include "access_log.h"

#include "output_file.h"

namespace {

output_file log_file;

void log_line(const char* direction, uint16_t address, uint16_t value) {
    if (log_file.stream != nullptr)
        std::fprintf(log_file.stream, "%s 0x%04x 0x%04x\n", direction, address, value);
}

} // namespace

bool access_log_open(const char* path) {
    return output_open(&log_file, "VCHIP_LOG", path, "a");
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
