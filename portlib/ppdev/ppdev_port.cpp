#include "ppdev_port.h"

#include "parport.h"
#include "port_plan.h"

namespace {

port_plan plan;
bool attached = false;
// A device whose late open failed is not tried again: its reason has been given once.
bool abandoned[2] = {false, false};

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
        if (within(address, standard_base[which], offset))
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
    if (device->fd < 0 && !parport_open(device)) {
        abandoned[index] = true;
        return nullptr;
    }
    return device;
}

} // namespace

bool ppdev_attach() {
    if (attached)
        return true;
    if (!port_plan_make(&plan))
        return false;
    abandoned[0] = abandoned[1] = false;
    if (!parport_open(&plan.devices[plan.device_of_base[0]]))
        return false;
    attached = true;
    return true;
}

void ppdev_detach() {
    if (!attached)
        return;
    for (int i = 0; i < plan.device_count; ++i)
        parport_close(&plan.devices[i]);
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
    if (device != nullptr)
        parport_write(device, offset, static_cast<uint8_t>(value));
}
