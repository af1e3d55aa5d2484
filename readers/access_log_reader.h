// A reader of the virtual chip's access log: one register access per line,
//   out 0x0378 0x0005   a write of 5 to the first port's data register
//   in 0x0379 0x007f    a read of 0x379 that gave 0x7f
// Positions count data-register writes as the virtual chip does, so a decoded log gives the
// virtual chip's own transfer log; accesses to no port register are counted as ignored.
#pragma once

#include "decode/capture.h"

#include <cstdio>

#include <string>

// Reads `file` (named `path` in messages) and feeds it to `sink`. Returns false with
// "<path>:<line>: ..." in `error` at the first line that is not an access; the accesses before
// it have been reported and the capture ended.
bool access_log_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error);
