// Which ppdev device answers which I/O address on this machine.
//
// The tool addresses the first parallel port at base 0x378 and the second at 0x278. Each of the
// two bases goes to the device whose port the kernel reports at that base (the first number in
// /proc/sys/dev/parport/parportN/base-addr), else to /dev/parport0 for 0x378 and /dev/parport1
// for 0x278; when both come to the same device, that device answers both bases.
//
// The environment setting LC75824_PARPORT (a device path such as /dev/parport2) names the one
// device that answers both bases instead, for a port the kernel has elsewhere, such as a PCI
// card. Every planned device also answers at the base the kernel reports for it (known when its
// name is /dev/parportN), so such a card can be reached at its own address as well.
#pragma once

#include "parport.h"

#include <cstdint>

constexpr char port_setting_name[] = "LC75824_PARPORT";

// The bases of the first and second port, as the tool uses them.
constexpr uint16_t standard_base[2] = {0x378, 0x278};

struct port_plan {
    parport_device devices[2]; // all closed when the plan is made
    uint8_t device_count;      // 1 or 2
    uint8_t device_of_base[2]; // index into devices for standard_base[0] and standard_base[1]
};

// Makes the plan from the setting and the kernel's reports. Returns false, after a line on
// standard error, when the setting is too long to be a device path.
bool port_plan_make(port_plan* plan);
