// The kind of capture a file holds, told from its first bytes.
#pragma once

#include "capture_input.h"

#include <string>

enum class capture_format {
    vcd,        // Value Change Dump: starts with a $ keyword
    sr,         // sigrok session: a ZIP archive
    access_log, // the virtual chip's access log: "out 0x0378 0x0005"
    qemu_trace, // qemu's parallel-port trace: "parallel_ioport_write write [SW] ..."
    csv,        // other text: comma-separated samples, through libsigrok
    binary,     // raw samples through libsigrok (never told from content: given by option)
    sigrok,     // another of libsigrok's input formats, named by option
};

// The format of `input` from its first bytes, which are read again by the reader (the input is
// rewound). Returns false with "<name>: ..." in `error` for an empty or unreadable file or one
// that is not text and no known format.
bool format_detect(capture_input* input, capture_format* format, std::string* error);

// Our names for the formats ("vcd", "sr", "access-log", "qemu-trace", "csv", "binary").
// format_by_name returns false for other names, which may be libsigrok's own.
bool format_by_name(const std::string& name, capture_format* format);
