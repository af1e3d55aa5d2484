// The first port's base as the operator sets it (LC75824_PORT_BASE), for port_open. A port card
// (PCIe, ExpressCard) sits where the system placed it, not at 0x378.
#pragma once

#include "portmap/port_map.h"

#include <cstdint>

// Reads the setting into *base, which keeps the standard base when the setting is unset or
// empty. A value that is not a port base is refused in one line on standard error naming the
// setting, the value and the accepted form, before anything touches the port.
port_base_reading port_base_from_setting(uint16_t* base);

// Says on standard error which base the tool drives; for a base the operator set.
void port_base_announce(uint16_t base);
