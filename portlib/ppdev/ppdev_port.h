// The hardware port: the tool's I/O addresses routed to the registers of real parallel ports,
// reached through the kernel's ppdev driver. The export layer calls these.
//
// The first port's device (base 0x378, or LC75824_PORT_BASE's) is opened and claimed when the
// library is attached, so a missing or unusable port refuses the load and the tool reports that
// it cannot open the port. A load that succeeds says so in one line on standard error: the
// device claimed and the base it answers. Before anything else, the load names the virtual
// chip's settings that are set, which this library ignores (virtual_settings.h).
// A second device, answering base 0x278, is opened at the first access to it: the tool uses
// only the first port, and claiming a port nobody drives would keep it from its printer. When
// that late open fails, one line on standard error says why and accesses to it are ignored.
//
// A write the driver refuses (the port gone, the driver unloaded) is told once on standard error
// with the system's reason; the release tells how many of the writes failed.
//
// An address is treated as unsigned 16-bit (PCI cards sit above 0x8000). Addresses outside the
// three registers of a planned port are ignored; reads there give 0xFF, like an empty bus.
#pragma once

#include <cstdint>

// Plans the ports and opens the first one. Returns false, after one line on standard error,
// when that fails: the library then refuses to be loaded.
bool ppdev_attach();

// Releases and closes every open device. Safe to call more than once.
void ppdev_detach();

uint16_t ppdev_read(uint16_t address);
void ppdev_write(uint16_t address, uint16_t value);
