// One parallel port driven through the kernel's ppdev driver (a /dev/parportN device).
//
// The port is claimed while the device is open, shared with the kernel's other parallel-port
// drivers (no exclusive access, so a loaded printer driver does not stand in the way). Register
// access is one ioctl per call, with nothing added.
//
// A port another client holds is waited for, not claimed: while a client sleeps in PPCLAIM the
// kernel's ppdev keeps its request lock, so the holder could not even release the port and both
// programs would hang. The open watches the kernel's note of the port's holder
// (/proc/sys/dev/parport/parportN/devices/active) until it reads "none", then claims.
#pragma once

#include "portmap/port_map.h"

#include <climits>
#include <cstdint>

struct parport_device {
    char path[PATH_MAX];  // the device file, such as "/dev/parport0"
    uint16_t kernel_base; // I/O base the kernel reports for this port; 0 when unknown
    int number;           // the kernel's port number, N of /dev/parportN; -1 when unknown
    int fd;               // -1 while not open
};

// Why an open failed: the step that failed ("open", "claim") and the system's reason; reason 0
// when a caught signal ended the wait for the port, which has been said already.
struct parport_failure {
    const char* action;
    int error;
};

// Opens the device and claims the port. While another client holds the port, says once on
// standard error who holds it and that Ctrl+C ends the wait, and waits for the port to be free;
// a signal caught during the wait ends it (a failure). On failure nothing stays open and
// *failure says why; the caller reports it (parport_report, or with more of its own).
bool parport_open(parport_device* device, parport_failure* failure);

// What usually cures the failure: a text for the end of its report.
const char* parport_remedy(const parport_failure* failure);

// One line on standard error: the step, the device, the system's reason and the usual remedy.
// Nothing for a wait a signal ended.
void parport_report(const parport_device* device, const parport_failure* failure);

// Releases the port and closes the device. Nothing happens when it is not open.
void parport_close(parport_device* device);

// The registers from the port's base (portmap/port_map.h names them): data, status, control.
constexpr uint16_t parport_registers = control_register + 1;

// What cures a missing device or driver, for every message that meets one.
extern const char parport_modules_remedy[];

// Writes the data or control register; the status register cannot be written and is left alone.
// Returns 0, or the system's reason (an errno value) when the driver refused the write: the port
// gone, the driver unloaded.
int parport_write(const parport_device* device, uint16_t offset, uint8_t value);

// Reads the data, status or control register; 0xFF when the read fails.
uint8_t parport_read(const parport_device* device, uint16_t offset);
