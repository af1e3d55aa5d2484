#include "port_plan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <unistd.h>

namespace {

const char numbered_prefix[] = "/dev/parport";

// The port's base address as the kernel reports it: the first of the two decimal numbers (base,
// high base) in its base-addr file. 0 when there is no such port or no 16-bit base.
uint16_t kernel_base_of(unsigned number) {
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
    unsigned long base = std::strtoul(text, &end, 10);
    if (end == text || base > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(base);
}

// N for a path "/dev/parportN" with N below PARPORT_MAX, otherwise -1.
int port_number_of(const char* path) {
    size_t prefix_length = sizeof numbered_prefix - 1;
    if (std::strncmp(path, numbered_prefix, prefix_length) != 0)
        return -1;
    const char* digits = path + prefix_length;
    if (*digits == '\0' || std::strlen(digits) > 2)
        return -1;
    int number = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        number = number * 10 + (*c - '0');
    }
    return number < PARPORT_MAX ? number : -1;
}

void plan_device(parport_device* device, const char* path, int number, uint16_t kernel_base) {
    std::snprintf(device->path, sizeof device->path, "%s", path);
    device->kernel_base = kernel_base;
    device->number = number;
    device->fd = -1;
}

void plan_numbered_device(parport_device* device, unsigned number, uint16_t kernel_base) {
    char path[sizeof numbered_prefix + 8];
    std::snprintf(path, sizeof path, "%s%u", numbered_prefix, number);
    plan_device(device, path, static_cast<int>(number), kernel_base);
}

} // namespace

bool port_plan_make(port_plan* plan) {
    const char* named = std::getenv(port_setting_name);
    if (named != nullptr && *named != '\0') {
        if (std::strlen(named) >= sizeof plan->devices[0].path) {
            std::fprintf(stderr, "inpout32: %s is too long for a device path\n", port_setting_name);
            return false;
        }
        int number = port_number_of(named);
        plan_device(&plan->devices[0], named, number,
                    number < 0 ? 0 : kernel_base_of(static_cast<unsigned>(number)));
        plan->device_count = 1;
        plan->device_of_base[0] = 0;
        plan->device_of_base[1] = 0;
        return true;
    }

    // Port numbers for the two bases: the first port the kernel reports there, else the
    // fallback (parport0 for the first base, parport1 for the second).
    uint16_t kernel_bases[PARPORT_MAX];
    unsigned number_at[2] = {0, 1};
    bool reported[2] = {false, false};
    for (unsigned number = 0; number < PARPORT_MAX; ++number) {
        kernel_bases[number] = kernel_base_of(number);
        for (int which = 0; which < 2; ++which) {
            if (!reported[which] && kernel_bases[number] == standard_base[which]) {
                number_at[which] = number;
                reported[which] = true;
            }
        }
    }

    plan_numbered_device(&plan->devices[0], number_at[0], kernel_bases[number_at[0]]);
    plan->device_of_base[0] = 0;
    if (number_at[1] == number_at[0]) {
        plan->device_count = 1;
        plan->device_of_base[1] = 0;
    } else {
        plan_numbered_device(&plan->devices[1], number_at[1], kernel_bases[number_at[1]]);
        plan->device_count = 2;
        plan->device_of_base[1] = 1;
    }
    return true;
}
