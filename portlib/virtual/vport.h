// The virtual parallel port: the core of the port library that stands in for real hardware,
// with an LC75824 wired to the first port's data lines (D0 = DI, D1 = CL, D2 = CE).
//
// It sees only raw register accesses, as a port would:
//   0x378 / 0x278  data     keeps what was written; on 0x378 every write also drives the chip
//   0x379 / 0x279  status   reads 0x7F, the idle value of a port with nothing attached (BUSY
//                           low reads as bit 7 = 0; the other inputs pulled high); writes ignored
//   0x37A / 0x27A  control  keeps what was written
// Any other address is ignored (reads give 0xFF) and counted.
//
// The outputs are chosen by environment variables, each naming a file (unset or empty: off):
//   VCHIP_LOG         access log, appended to (access_log.h)
//   VCHIP_VCD         waveform of the data lines (vcd.h)
//   VCHIP_VCD_STEP    nanoseconds per data write in the waveform; unset: real elapsed time
//   VCHIP_TRANSFERS   transfer log (transfer_log.h)
//   VCHIP_PANEL       display memory as SVG (panel.h)
//   VCHIP_PANEL_TEXT  display memory as text (panel.h)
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
// error. Safe to call more than once.
void vport_detach();

uint16_t vport_read(uint16_t address);
void vport_write(uint16_t address, uint16_t value);
