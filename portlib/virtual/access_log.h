// The access log: one line per register access, in the order they happen.
//   "out 0x0378 0x0005"   a write of 5 to I/O address 0x378
//   "in 0x0379 0x007f"    a read of I/O address 0x379 that gave 0x7f
// The file is appended to, so several runs can share one log.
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
// start and abandon take it along). Returns false, after a message on standard error, on
// failure.
bool access_log_open(access_log* log, output_registry* outputs, const char* path);
bool access_log_on(const access_log& log);
void access_log_close(access_log* log);

void access_log_write(access_log* log, uint16_t address, uint16_t value);
void access_log_read(access_log* log, uint16_t address, uint16_t value);
