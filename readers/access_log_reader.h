// A reader of the virtual chip's access log: one register access per line,
//   out 0x0378 0x0005   a write of 5 to the first port's data register
//   in 0x0379 0x007f    a read of 0x379 that gave 0x7f
// and what a run says of the chip's port before its accesses (portlib/virtual/access_log.h):
//   # base 0xd010       the first port, and the chip, at 0xd010 from here on
//   # control 0x002c    the first port's control register holds 0x2c from here on
// Other lines starting with '#' are comments. Positions count data-register writes as the
// virtual chip does, so a decoded log gives the virtual chip's own transfer log; accesses to no
// port register are counted as ignored. A log that names no base is at the one given, 0x378
// unless told.
#pragma once

#include "decode/capture.h"
#include "portmap/port_map.h"

#include <cstdint>
#include <cstdio>

#include <string>

// Reads `file` (named `path` in messages) and feeds it to `sink`, the first port at `base` until
// the log names one. Returns false with "<path>:<line>: ..." in `error` at the first line that is
// not an access or one of the lines above; the accesses before it have been reported and the
// capture ended. Returns false with "<path>: ..." for a log that never writes the chip's data
// register but writes elsewhere (port_trace.h).
bool access_log_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error,
                     uint16_t base = first_port_base);
