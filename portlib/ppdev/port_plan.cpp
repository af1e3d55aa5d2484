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

// The first port's base: LC75824_PORT_BASE's, or the standard one when it is unset. False, after a
// line on standard error, for a value that is no base (the tool refuses it before loading this
// library, so only another loader gets here with one).
bool first_base(uint16_t* base, bool* set) {
    const char* text = std::getenv(port_base_setting);
    *base = first_port_base;
    switch (port_base_read(text, base)) {
    case port_base_unset: *set = false; return true;
    case port_base_valid: *set = true; return true;
    case port_base_invalid: break;
    }
    std::fprintf(stderr, "inpout32: %s=\"%s\" is not a port base: %s\n", port_base_setting, text,
                 port_base_form);
    return false;
}

// Refuses a base no port of the kernel's has, listing the ports it has so that the user can pick
// the card's base or device.
void refuse_base(uint16_t base, const uint16_t kernel_bases[PARPORT_MAX]) {
    char list[PARPORT_MAX * 32] = "";
    size_t used = 0;
    for (unsigned number = 0; number < PARPORT_MAX; ++number) {
        if (kernel_bases[number] == 0)
            continue;
        int length =
            std::snprintf(list + used, sizeof list - used, "%s%s%u at 0x%X", used == 0 ? "" : ", ",
                          numbered_prefix, number, static_cast<unsigned>(kernel_bases[number]));
        used += static_cast<size_t>(length);
    }
    if (used == 0)
        std::fprintf(stderr,
                     "inpout32: no parallel port at 0x%X (%s): the kernel reports no parallel "
                     "port; %s\n",
                     static_cast<unsigned>(base), port_base_setting, parport_modules_remedy);
    else
        std::fprintf(stderr,
                     "inpout32: no parallel port at 0x%X (%s); the kernel's ports: %s; set %s to "
                     "one of their bases, or %s to the card's device\n",
                     static_cast<unsigned>(base), port_base_setting, list, port_base_setting,
                     port_setting_name);
}

} // namespace

bool port_plan_make(port_plan* plan) {
    bool base_set = false;
    if (!first_base(&plan->base[0], &base_set))
        return false;
    plan->base[1] = second_port_base;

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
            if (!reported[which] && kernel_bases[number] == plan->base[which]) {
                number_at[which] = number;
                reported[which] = true;
            }
        }
    }
    if (base_set && !reported[0]) {
        refuse_base(plan->base[0], kernel_bases);
        return false;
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
