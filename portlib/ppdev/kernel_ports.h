// The parallel ports the kernel has, as it reports them in /proc/sys/dev/parport: their numbers
// (N of /dev/parportN) and I/O bases, for planning which device answers which base and for
// refusals that let the user pick one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <linux/parport.h>

struct kernel_ports {
    // Port N's base (the first number of parportN/base-addr); 0 when there is no such port or
    // no 16-bit base.
    uint16_t base[PARPORT_MAX];
};

// Reads every port's base.
void kernel_ports_read(kernel_ports* ports);

// Writes "/dev/parport0 at 0x378, /dev/parport2 at 0xD010" into `text` (of `size` bytes, at most
// kernel_ports_list_size needed); false, with `text` empty, when the kernel reports no port.
constexpr size_t kernel_ports_list_size = PARPORT_MAX * 32;
bool kernel_ports_list(const kernel_ports* ports, char* text, size_t size);
