#include "parport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
// After <sys/ioctl.h>: the request numbers are built with its _IO macros.
#include <linux/ppdev.h>

namespace {

const char load_modules[] =
    "load the kernel modules ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)";
const char join_group[] = "join the group that owns the device, usually lp "
                          "(sudo usermod -aG lp $USER, then log in again)";
const char port_held[] = "another program or driver holds the port";
const char check_device[] = "check that the device is a parallel port served by ppdev";

struct remedy {
    int error;
    const char* text;
};

// What usually cures a failed open. A failed claim always means the port is held elsewhere:
// ppdev refuses it when another driver has the port to itself or the port has gone away.
constexpr remedy open_remedies[] = {
    {ENOENT, load_modules}, {ENODEV, load_modules}, {ENXIO, load_modules},
    {EACCES, join_group},   {EPERM, join_group},    {EBUSY, port_held},
};

const char* open_remedy(int error) {
    for (const remedy& r : open_remedies) {
        if (r.error == error)
            return r.text;
    }
    return check_device;
}

void report(const char* action, const char* path, int error, const char* remedy_text) {
    std::fprintf(stderr, "inpout32: cannot %s %s: %s; %s\n", action, path, std::strerror(error),
                 remedy_text);
}

// The ppdev requests that read and write each register; 0 where the register has no such
// access.
struct register_requests {
    unsigned long read;
    unsigned long write;
};

constexpr register_requests requests[parport_registers] = {
    {PPRDATA, PPWDATA},
    {PPRSTATUS, 0},
    {PPRCONTROL, PPWCONTROL},
};

} // namespace

bool parport_open(parport_device* device) {
    device->fd = open(device->path, O_RDWR | O_CLOEXEC);
    if (device->fd < 0) {
        int error = errno;
        report("open", device->path, error, open_remedy(error));
        return false;
    }
    if (ioctl(device->fd, PPCLAIM) != 0) {
        int error = errno;
        close(device->fd);
        device->fd = -1;
        report("claim", device->path, error, port_held);
        return false;
    }
    return true;
}

void parport_close(parport_device* device) {
    if (device->fd < 0)
        return;
    ioctl(device->fd, PPRELEASE);
    close(device->fd);
    device->fd = -1;
}

void parport_write(const parport_device* device, uint16_t offset, uint8_t value) {
    if (offset >= parport_registers || requests[offset].write == 0)
        return;
    unsigned char byte = value;
    ioctl(device->fd, requests[offset].write, &byte);
}

uint8_t parport_read(const parport_device* device, uint16_t offset) {
    if (offset >= parport_registers)
        return 0xFF;
    unsigned char byte = 0;
    if (ioctl(device->fd, requests[offset].read, &byte) != 0)
        return 0xFF;
    return byte;
}
