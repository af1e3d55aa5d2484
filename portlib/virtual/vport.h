// The virtual parallel port: the core of the port library that stands in for real hardware.
//
// It sees only raw register accesses, as a port would. The data and control registers of the
// first (0x378) and second (0x278) port keep what was written; the status register reads an
// idle value; any other address is ignored. The export layer of each platform calls these.
#pragma once

#include <cstdint>

// Reads the settings from the environment and opens the outputs they ask for. Returns false
// (after saying why on standard error) when an output cannot be opened: the library then
// refuses to be loaded, so nothing the user asked for is silently lost.
bool vport_attach();

// Flushes and closes every output. Safe to call more than once.
void vport_detach();

uint16_t vport_read(uint16_t address);
void vport_write(uint16_t address, uint16_t value);
