#include "port_plan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char numbered_prefix[] = "/dev/parport";
// Where device nodes live. A path elsewhere, such as a bare "parport2", would be opened relative
// to whatever folder the tool was started from.
const char device_folder[] = "/dev/";
const char device_form[] = "it must start with /dev/, such as /dev/parport0";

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
void refuse_base(uint16_t base, const kernel_ports* kernel) {
    char list[kernel_ports_list_size];
    if (!kernel_ports_list(kernel, list, sizeof list))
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

// The end of every refusal of LC75824_PARPORT: the kernel's ports, or that it has none and how
// to get them. `missing` for a device that is not there, where the way out is another device.
struct ports_clause {
    char text[kernel_ports_list_size + 128];
};

ports_clause kernel_ports_clause(const kernel_ports* kernel, bool missing) {
    char list[kernel_ports_list_size];
    ports_clause clause;
    if (!kernel_ports_list(kernel, list, sizeof list))
        std::snprintf(clause.text, sizeof clause.text, "the kernel reports no parallel port; %s",
                      parport_modules_remedy);
    else if (missing)
        std::snprintf(clause.text, sizeof clause.text, "set %s to one of the kernel's ports: %s",
                      port_setting_name, list);
    else
        std::snprintf(clause.text, sizeof clause.text, "the kernel's ports: %s", list);
    return clause;
}

// A value of LC75824_PARPORT that cannot be a device: refused before anything is opened.
bool device_path_refused(const char* named, const kernel_ports* kernel) {
    size_t length = std::strlen(named);
    size_t longest = sizeof(parport_device::path) - 1;
    if (length > longest)
        std::fprintf(stderr,
                     "inpout32: %s is %zu bytes long, too long for a device path (at most %zu); "
                     "%s\n",
                     port_setting_name, length, longest, kernel_ports_clause(kernel, false).text);
    else if (std::strncmp(named, device_folder, sizeof device_folder - 1) != 0)
        std::fprintf(stderr, "inpout32: %s is \"%s\", which is not a device path: %s; %s\n",
                     port_setting_name, named, device_form,
                     kernel_ports_clause(kernel, false).text);
    else
        return false;
    return true;
}

} // namespace

bool port_plan_make(port_plan* plan) {
    bool base_set = false;
    if (!first_base(&plan->base[0], &base_set))
        return false;
    plan->base[1] = second_port_base;
    kernel_ports_read(&plan->kernel);
    const uint16_t* kernel_bases = plan->kernel.base;

    const char* named = std::getenv(port_setting_name);
    plan->named = named != nullptr && *named != '\0';
    if (plan->named) {
        if (device_path_refused(named, &plan->kernel))
            return false;
        int number = port_number_of(named);
        plan_device(&plan->devices[0], named, number, number < 0 ? 0 : kernel_bases[number]);
        plan->device_count = 1;
        plan->device_of_base[0] = 0;
        plan->device_of_base[1] = 0;
        return true;
    }

    // Port numbers for the two bases: the first port the kernel reports there, else the
    // fallback (parport0 for the first base, parport1 for the second).
    unsigned number_at[2] = {0, 1};
    bool reported[2] = {false, false};
    for (unsigned number = 0; number < PARPORT_MAX; ++number) {
        for (int which = 0; which < 2; ++which) {
            if (!reported[which] && kernel_bases[number] == plan->base[which]) {
                number_at[which] = number;
                reported[which] = true;
            }
        }
    }
    if (base_set && !reported[0]) {
        refuse_base(plan->base[0], &plan->kernel);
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

void port_plan_report(const port_plan* plan, const parport_failure* failure) {
    const parport_device* device = &plan->devices[plan->device_of_base[0]];
    if (!plan->named || failure->error == 0) {
        parport_report(device, failure);
        return;
    }
    // Loading the modules cures a missing device only when the kernel has no port yet; with
    // ports, the device named is simply not one of them.
    const char* remedy = parport_remedy(failure);
    bool missing = remedy == parport_modules_remedy;
    std::fprintf(stderr, "inpout32: cannot %s %s (%s): %s; %s%s%s\n", failure->action, device->path,
                 port_setting_name, std::strerror(failure->error), missing ? "" : remedy,
                 missing ? "" : "; ", kernel_ports_clause(&plan->kernel, missing).text);
}
