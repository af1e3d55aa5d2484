// The virtual parallel port: the core of the port library that stands in for real hardware,
// with an LC75824 wired to the first port's data lines (D0 = DI, D1 = CL, D2 = CE).
//
// It sees only raw register accesses, as a port would. The first port's base is 0x378, or the
// one LC75824_PORT_BASE sets (portmap/port_map.h), so that the tool on a card's base can be
// tried here too; the second port's is 0x278:
//   base + 0  data     keeps what was written; on the first port every write also drives the
//                      chip, unless control bit 5 is set: the data lines are then inputs, and
//                      the write stays in the register, counted as not driven
//   base + 1  status   reads 0x7F, the idle value of a port with nothing attached (BUSY low
//                      reads as bit 7 = 0; the other inputs pulled high); writes ignored
//   base + 2  control  keeps what was written; the first port's starts as VCHIP_CONTROL says
//                      (a byte, 0x.. or decimal; unset or empty: 0)
// Any other address is ignored (reads give 0xFF) and counted.
//
// With every output off, a register access makes no system call. The export layer of each
// platform calls these four functions.
#pragma once

#include <cstdint>

// Says on standard error that this is the virtual chip, then resets the port and the chip,
// reads the settings and opens the outputs they ask for. Returns
// false (after saying why on standard error) when a setting is wrong or an output cannot be
// opened: the library then refuses to be loaded, so nothing the user asked for is silently
// lost. Once attached, further calls change nothing until vport_detach.
bool vport_attach();

// Closes what the chip still has open, writes the closing summaries, flushes and closes every
// output. When the chip saw anomalies or ignored accesses, says so in one line on standard
// error, and data writes not driven in another. Safe to call more than once.
void vport_detach();

uint16_t vport_read(uint16_t address);
void vport_write(uint16_t address, uint16_t value);
