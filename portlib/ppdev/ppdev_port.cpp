#include "ppdev_port.h"

#include "parport.h"
#include "port_plan.h"
#include "virtual_settings.h"

#include <cstdio>
#include <cstring>

namespace {

port_plan plan;
bool attached = false;
// A device whose late open failed is not tried again: its reason has been given once.
bool abandoned[2] = {false, false};
// Writes the driver refused, and all writes sent to it, since the load: a port that goes away
// fails every write from then on, so the first failure is told and the rest only counted.
uint64_t failed_writes = 0;
uint64_t writes = 0;

const char* const register_names[parport_registers] = {"data", "status", "control"};

bool within(uint16_t address, uint16_t base, uint16_t* offset) {
    int delta = static_cast<int>(address) - static_cast<int>(base);
    if (delta < 0 || delta >= parport_registers)
        return false;
    *offset = static_cast<uint16_t>(delta);
    return true;
}

// The open device and register offset behind `address`, or null when nothing answers there.
parport_device* route(uint16_t address, uint16_t* offset) {
    if (!attached)
        return nullptr;
    int index = -1;
    for (int which = 0; which < 2 && index < 0; ++which) {
        if (within(address, plan.base[which], offset))
            index = plan.device_of_base[which];
    }
    for (int i = 0; i < plan.device_count && index < 0; ++i) {
        uint16_t base = plan.devices[i].kernel_base;
        if (base != 0 && within(address, base, offset))
            index = i;
    }
    if (index < 0 || abandoned[index])
        return nullptr;
    parport_device* device = &plan.devices[index];
    parport_failure failure{};
    if (device->fd < 0 && !parport_open(device, &failure)) {
        parport_report(device, &failure);
        abandoned[index] = true;
        return nullptr;
    }
    return device;
}

// Said on every load, so that no one takes the hardware for the virtual chip, or the device
// claimed for another: the base the tool addresses, and the kernel's base for the port when it
// is another (a device named by LC75824_PARPORT).
void announce(const parport_device* device, uint16_t base) {
    if (device->kernel_base != 0 && device->kernel_base != base)
        std::fprintf(stderr,
                     "inpout32: hardware port: %s claimed at base 0x%X (the kernel has it at "
                     "0x%X), real lines are driven\n",
                     device->path, static_cast<unsigned>(base),
                     static_cast<unsigned>(device->kernel_base));
    else
        std::fprintf(stderr,
                     "inpout32: hardware port: %s claimed at base 0x%X, real lines are "
                     "driven\n",
                     device->path, static_cast<unsigned>(base));
}

void tell_failed_write(const parport_device* device, uint16_t offset, int error) {
    if (failed_writes++ != 0)
        return;
    std::fprintf(stderr,
                 "inpout32: hardware port: cannot write the %s register of %s: %s; the chip "
                 "may not get what the tool shows (failed writes are counted at the end)\n",
                 register_names[offset], device->path, std::strerror(error));
}

} // namespace

bool ppdev_attach() {
    if (attached)
        return true;
    virtual_settings_tell_ignored();
    if (!port_plan_make(&plan))
        return false;
    abandoned[0] = abandoned[1] = false;
    failed_writes = writes = 0;
    parport_device* first = &plan.devices[plan.device_of_base[0]];
    parport_failure failure{};
    if (!parport_open(first, &failure)) {
        port_plan_report(&plan, &failure);
        return false;
    }
    announce(first, plan.base[0]);
    attached = true;
    return true;
}

void ppdev_detach() {
    if (!attached)
        return;
    for (int i = 0; i < plan.device_count; ++i)
        parport_close(&plan.devices[i]);
    if (failed_writes != 0)
        std::fprintf(stderr, "inpout32: hardware port: %llu of %llu writes failed\n",
                     static_cast<unsigned long long>(failed_writes),
                     static_cast<unsigned long long>(writes));
    attached = false;
}

uint16_t ppdev_read(uint16_t address) {
    uint16_t offset = 0;
    parport_device* device = route(address, &offset);
    return device == nullptr ? 0xFF : parport_read(device, offset);
}

void ppdev_write(uint16_t address, uint16_t value) {
    uint16_t offset = 0;
    parport_device* device = route(address, &offset);
    if (device == nullptr || offset == status_register)
        return;
    ++writes;
    int error = parport_write(device, offset, static_cast<uint8_t>(value));
    if (error != 0)
        tell_failed_write(device, offset, error);
}
