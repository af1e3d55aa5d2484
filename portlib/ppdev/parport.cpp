#include "parport.h"

#include "port_wait.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
// After <sys/ioctl.h>: the request numbers are built with its _IO macros.
#include <linux/major.h>
#include <linux/ppdev.h>

const char parport_modules_remedy[] =
    "load the kernel modules ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)";

namespace {

const char open_action[] = "open";
const char claim_action[] = "claim";

const char join_group[] = "join the group that owns the device, usually lp "
                          "(sudo usermod -aG lp $USER, then log in again)";
const char port_held[] = "another program or driver holds the port";
const char check_device[] = "check that the device is a parallel port served by ppdev";
const char held_exclusively[] = "another program or driver holds the port exclusively";
const char not_ppdev[] = "it is not a parallel port the kernel's ppdev driver serves (USB "
                         "printer adapters cannot drive the lines one by one)";

struct remedy {
    int error;
    const char* text;
};

// What usually cures a failed open.
constexpr remedy open_remedies[] = {
    {ENOENT, parport_modules_remedy},
    {ENODEV, parport_modules_remedy},
    {ENXIO, parport_modules_remedy},
    {EACCES, join_group},
    {EPERM, join_group},
    {EBUSY, port_held},
};

// What a failed claim means. ppdev answers ENXIO when another client registered for the port
// with exclusive access (PPEXCL); any other driver answers the request itself with ENOTTY, or
// EINVAL for a request number it does not know.
constexpr remedy claim_remedies[] = {
    {ENXIO, held_exclusively},
    {ENOTTY, not_ppdev},
    {EINVAL, not_ppdev},
};

const char* remedy_for(const remedy* table, size_t count, int error, const char* otherwise) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].error == error)
            return table[i].text;
    }
    return otherwise;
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

// The kernel's number for the port behind an open device: the planned one, else the minor number
// of a ppdev character device (a node under another name); -1 for anything else.
int port_number(const parport_device* device) {
    if (device->number >= 0)
        return device->number;
    struct stat status {};
    if (fstat(device->fd, &status) != 0 || !S_ISCHR(status.st_mode) ||
        major(status.st_rdev) != PP_MAJOR)
        return -1;
    return static_cast<int>(minor(status.st_rdev));
}

} // namespace

bool parport_open(parport_device* device, parport_failure* failure) {
    device->fd = open(device->path, O_RDWR | O_CLOEXEC);
    if (device->fd < 0) {
        *failure = {open_action, errno};
        return false;
    }
    bool claimed = port_wait_until_free(device->path, port_number(device));
    if (!claimed) {
        *failure = {claim_action, 0};
    } else if (ioctl(device->fd, PPCLAIM) != 0) {
        *failure = {claim_action, errno};
        claimed = false;
    }
    if (!claimed) {
        close(device->fd);
        device->fd = -1;
    }
    return claimed;
}

const char* parport_remedy(const parport_failure* failure) {
    if (failure->action == open_action)
        return remedy_for(open_remedies, std::size(open_remedies), failure->error, check_device);
    return remedy_for(claim_remedies, std::size(claim_remedies), failure->error, port_held);
}

void parport_report(const parport_device* device, const parport_failure* failure) {
    if (failure->error == 0)
        return;
    std::fprintf(stderr, "inpout32: cannot %s %s: %s; %s\n", failure->action, device->path,
                 std::strerror(failure->error), parport_remedy(failure));
}

void parport_close(parport_device* device) {
    if (device->fd < 0)
        return;
    ioctl(device->fd, PPRELEASE);
    close(device->fd);
    device->fd = -1;
}

int parport_write(const parport_device* device, uint16_t offset, uint8_t value) {
    if (offset >= parport_registers || requests[offset].write == 0)
        return 0;
    unsigned char byte = value;
    return ioctl(device->fd, requests[offset].write, &byte) == 0 ? 0 : errno;
}

uint8_t parport_read(const parport_device* device, uint16_t offset) {
    if (offset >= parport_registers)
        return 0xFF;
    unsigned char byte = 0;
    if (ioctl(device->fd, requests[offset].read, &byte) != 0)
        return 0xFF;
    return byte;
}
