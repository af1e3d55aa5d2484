// The access log: one line per register access, in the order they happen.
//   "out 0x0378 0x0005"   a write of 5 to I/O address 0x378
//   "in 0x0379 0x007f"    a read of I/O address 0x379 that gave 0x7f
// A run starts with what its accesses cannot show of the chip's port, each only when it is
// not the standard one, so that a log of the standard port is its accesses alone:
//   "# base 0xd010"       the first port, wired to the chip, is at 0xd010, not 0x378
//                         (LC75824_PORT_BASE)
//   "# control 0x002c"    its control register held 0x2c at load, not 0 (VCHIP_CONTROL)
// Lines starting with '#' are comments to a reader that knows none of these.
// The file is appended to, so several runs can share one log; a reader follows each "# base"
// from where it stands, so a run at 0x378 appended after one at another base reads as at that
// base.
#pragma once

#include "outputs/output_file.h"
#include "outputs/record_buffer.h"

#include <cstdint>

// One port's log: its file and the lines not yet handed to it.
struct access_log {
    output_file file;
    record_buffer records;
};

// Opens `path` for appending, registered in `outputs` (the chip model's, so that the run's
// start and abandon take it along), with the run's first lines for a chip's port at `base`
// whose control register holds `control` at load. Returns false, after a message on standard
// error, on failure.
bool access_log_open(access_log* log, output_registry* outputs, const char* path, uint16_t base,
                     uint16_t control);
bool access_log_on(const access_log& log);
void access_log_close(access_log* log);

void access_log_write(access_log* log, uint16_t address, uint16_t value);
void access_log_read(access_log* log, uint16_t address, uint16_t value);
