// A reader of qemu's trace of its emulated parallel port, as written by
//   qemu-system-x86_64 ... -parallel ... -trace parallel_ioport_write,file=F
// with the log trace backend (Debian 12's qemu 7.2): one line per event,
//   parallel_ioport_write write [SW] addr 0x00 val 0xaa
//   16549@1797930436.918527:parallel_ioport_write write [SW] addr 0x00 val 0xaa
// (the second form with -msg timestamp=on). The address is the register's offset in the port,
// taken to be the first port, whose data register drives the chip: the trace reads the same
// whatever the port's base (`base`, for messages), as the trace names none. Reads
// (parallel_ioport_read) are counted like the access log's; other events are passed over.
// Positions count data-register writes; the time stamps, the emulator's wall clock, are not
// the lines' timing and are left aside.
#pragma once

#include "decode/capture.h"
#include "portmap/port_map.h"

#include <cstdio>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads `file` (named `path` in messages) and feeds it to `sink`. Returns false with
// "<path>:<line>: ..." in `error` at the first line that is not a trace event.
bool qemu_trace_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error,
                     uint16_t base = first_port_base);

// Where a trace line's event name starts: after its "PID@SECONDS.MICROSECONDS:" prefix, 0
// without one, npos for a prefix that is not of that form.
size_t qemu_trace_event_start(std::string_view line);
