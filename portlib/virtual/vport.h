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
// With every output off, a register access makes no system call.
//
// A port is an object its user owns, holding the registers, the chip model with its outputs and
// the access log: the built library keeps one (loaded_port.h), which the export layer of each
// platform drives with these four functions; a test keeps its own.
#pragma once

#include "access_log.h"
#include "chipmodel/model.h"

#include <cstdint>

struct vport_registers {
    uint16_t base;
    uint16_t data;
    uint16_t control;
};

// One port. Value-initialized (`vport{}`, or in static storage) it is detached; vport_attach
// sets every field.
struct vport {
    vport_registers ports[2]; // ports[0] is the first port, the one wired to the chip
    uint32_t ignored_accesses;
    uint32_t undriven_writes; // data writes to the chip's port while its lines were inputs
    bool attached;
    // Whether the access log is on, so that with it off a write calls into none of it.
    bool logging;
    const char* transfers_path; // for the release summary
    // The chip's clock: write n is at n x step, or with no step the real time since loading, kept
    // strictly increasing. Only the waveform uses time, so without it the clock is never read.
    uint64_t writes;
    uint32_t step;
    bool timed;
    uint64_t last_time;
    uint64_t start;
    chip_model model; // its registry holds the access log too
    access_log log;
};

// Says on standard error that this is the virtual chip, then resets the port and the chip,
// reads the settings and opens the outputs they ask for. Returns
// false (after saying why on standard error) when a setting is wrong or an output cannot be
// opened: the library then refuses to be loaded, so nothing the user asked for is silently
// lost. Once attached, further calls change nothing until vport_detach.
bool vport_attach(vport* port);

// Closes what the chip still has open, writes the closing summaries, flushes and closes every
// output. When the chip saw anomalies or ignored accesses, says so in one line on standard
// error, and data writes not driven in another. Safe to call more than once.
void vport_detach(vport* port);

uint16_t vport_read(vport* port, uint16_t address);
void vport_write(vport* port, uint16_t address, uint16_t value);
