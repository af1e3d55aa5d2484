/*
 * Collects the kernel's port bases from procfs into a table indexed by port number, with 0 for a
 * port without a usable base, and formats the nonzero entries as text.
 */
#include "kernel_ports.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

uint16_t base_of(unsigned number) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/sys/dev/parport/parport%u/base-addr", number);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32];
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    char* end = nullptr;
    // Parsing stops at the first non-digit, so "888\t1912" gives 888 (0x378).
    unsigned long base = std::strtoul(text, &end, 10);
    if (end == text || base > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(base);
}

} // namespace

void kernel_ports_read(kernel_ports* ports) {
    for (unsigned number = 0; number < PARPORT_MAX; ++number)
        ports->base[number] = base_of(number);
}

bool kernel_ports_list(const kernel_ports* ports, char* text, size_t size) {
    size_t used = 0;
    text[0] = '\0';
    for (unsigned number = 0; number < PARPORT_MAX && used < size; ++number) {
        if (ports->base[number] == 0)
            continue;
        int length = std::snprintf(text + used, size - used, "%s/dev/parport%u at 0x%X",
                                   used == 0 ? "" : ", ", number,
                                   static_cast<unsigned>(ports->base[number]));
        // snprintf returns the length it wanted, so a truncated entry takes used to size or
        // beyond, and the loop ends before size - used could wrap.
        used += static_cast<size_t>(length);
    }
    return used != 0;
}
