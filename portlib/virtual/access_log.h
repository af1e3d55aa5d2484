// The access log: one line per register access, in the order they happen.
//   "out 0x0378 0x0005"   a write of 5 to I/O address 0x378
//   "in 0x0379 0x007f"    a read of I/O address 0x379 that gave 0x7f
// The file is appended to, so several runs can share one log.
#pragma once

#include <cstdint>

// Opens `path` for appending. Returns false, after a message on standard error, on failure.
bool access_log_open(const char* path);
bool access_log_on();
void access_log_close();

void access_log_write(uint16_t address, uint16_t value);
void access_log_read(uint16_t address, uint16_t value);
