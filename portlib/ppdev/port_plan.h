// Which ppdev device answers which I/O address on this machine.
//
// The tool addresses the first parallel port at base 0x378, or at the base LC75824_PORT_BASE
// sets for a port card, and the second port at 0x278 (portmap/port_map.h). Each of the two bases
// goes to the device whose port the kernel reports at that base (the first number in
// /proc/sys/dev/parport/parportN/base-addr), else to /dev/parport0 for 0x378 and /dev/parport1
// for 0x278; when both come to the same device, that device answers both bases. A base that
// LC75824_PORT_BASE sets has no such fallback: it is the address of one card, and a device at
// another address would not be that card.
//
// The environment setting LC75824_PARPORT (a device path such as /dev/parport2) names the one
// device that answers both bases instead, for a port the kernel has elsewhere, such as a PCI
// card. Every planned device also answers at the base the kernel reports for it (known when its
// name is /dev/parportN), so such a card can be reached at its own address as well.
#pragma once

#include "kernel_ports.h"
#include "parport.h"

#include <cstdint>

constexpr char port_setting_name[] = "LC75824_PARPORT";

struct port_plan {
    parport_device devices[2]; // all closed when the plan is made
    uint8_t device_count;      // 1 or 2
    uint16_t base[2];          // the bases the tool addresses: the first port's, the second's
    uint8_t device_of_base[2]; // index into devices for base[0] and base[1]
    bool named;                // devices[0] is the one LC75824_PARPORT names
    kernel_ports kernel;       // the kernel's ports when the plan was made
};

// Makes the plan from the settings and the kernel's reports. Returns false, after one line on
// standard error, when LC75824_PARPORT is not a device path (one starting with /dev/, shorter
// than PATH_MAX), when LC75824_PORT_BASE is not a base, or when no port of the kernel's is at the
// base it sets. Each refusal names its setting; those of LC75824_PARPORT and of a base with no
// port list the kernel's ports and their bases, for the user to pick from.
bool port_plan_make(port_plan* plan);

// Reports the failed open of the first port's device on standard error. A device the user named
// gets the setting and the kernel's ports added, so the user can pick another.
void port_plan_report(const port_plan* plan, const parport_failure* failure);
