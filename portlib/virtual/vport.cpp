#include "vport.h"

#include "access_log.h"

#include <cstdlib>

namespace {

// Register offsets from a port's base.
enum : uint16_t { data_offset = 0, status_offset = 1, control_offset = 2 };

// What the status register reads with nothing driving the port's inputs.
constexpr uint16_t status_idle = 0x7F;

struct port_registers {
    uint16_t base;
    uint16_t data;
    uint16_t control;
};

port_registers ports[2] = {{0x378, 0, 0}, {0x278, 0, 0}};

port_registers* port_at(uint16_t address, uint16_t* offset) {
    for (port_registers& port : ports) {
        if (address >= port.base && address <= port.base + control_offset) {
            *offset = static_cast<uint16_t>(address - port.base);
            return &port;
        }
    }
    return nullptr;
}

bool attached = false;

} // namespace

bool vport_attach() {
    if (attached)
        return true;
    const char* log_path = std::getenv("VCHIP_LOG");
    if (log_path != nullptr && *log_path != '\0' && !access_log_open(log_path))
        return false;
    attached = true;
    return true;
}

void vport_detach() {
    access_log_close();
    attached = false;
}

uint16_t vport_read(uint16_t address) {
    uint16_t offset = 0;
    port_registers* port = port_at(address, &offset);
    uint16_t value = 0xFF;
    if (port != nullptr) {
        switch (offset) {
        case data_offset: value = port->data; break;
        case status_offset: value = status_idle; break;
        case control_offset: value = port->control; break;
        }
    }
    access_log_read(address, value);
    return value;
}

void vport_write(uint16_t address, uint16_t value) {
    access_log_write(address, value);
    uint16_t offset = 0;
    port_registers* port = port_at(address, &offset);
    if (port == nullptr)
        return;
    if (offset == data_offset)
        port->data = value;
    else if (offset == control_offset)
        port->control = value;
}
