#include "access_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::FILE* log_file = nullptr;
char log_buffer[1 << 16];

void log_line(const char* direction, uint16_t address, uint16_t value) {
    if (log_file != nullptr)
        std::fprintf(log_file, "%s 0x%04x 0x%04x\n", direction, address, value);
}

} // namespace

bool access_log_open(const char* path) {
    log_file = std::fopen(path, "a");
    if (log_file == nullptr) {
        std::fprintf(stderr, "inpout32: cannot open access log %s: %s\n", path,
                     std::strerror(errno));
        return false;
    }
    std::setvbuf(log_file, log_buffer, _IOFBF, sizeof log_buffer);
    return true;
}

void access_log_close() {
    if (log_file != nullptr)
        std::fclose(log_file);
    log_file = nullptr;
}

void access_log_write(uint16_t address, uint16_t value) {
    log_line("out", address, value);
}
void access_log_read(uint16_t address, uint16_t value) {
    log_line("in", address, value);
}
