// The kinds of capture lc75824-decode reads, one record each, as libsigrok describes its input
// modules: the name --format takes, what the help says of it, how its content is told, whether
// it takes a sample rate and libsigrok's options, the reader's call, and whether that reader is
// libsigrok. Detection, the option checks, the choice of reader and the help all read the
// table.
#pragma once

#include "capture_input.h"
#include "decode/capture.h"
#include "portmap/port_map.h"
#include "sigrok_option.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class capture_format {
    vcd,        // Value Change Dump: starts with a $ keyword
    sr,         // sigrok session: a ZIP archive
    csv,        // other text: comma-separated samples or changes (libsigrok's for its options)
    binary,     // raw samples through libsigrok (never told from content: given by option)
    access_log, // the virtual chip's access log: "out 0x0378 0x0005"
    qemu_trace, // qemu's parallel-port trace: "parallel_ioport_write write [SW] ..."
    sigrok,     // another of libsigrok's input formats, named by option
};

// What a reader is given beside its input: for libsigrok's formats, the input format's name
// and the options to set (the user's, with the sample rate); for port traces, the first port's
// base where the trace names none.
struct format_request {
    std::string sigrok_name;
    std::vector<sigrok_option> options;
    uint16_t port_base = first_port_base;
};

struct capture_format_info {
    capture_format format;
    // --format's name; null for the row of libsigrok's other formats, which any other name
    // selects.
    const char* id;
    // Said after the name in the help ("sr (sigrok session)"); the row of libsigrok's other
    // formats says what they are.
    const char* description;
    // How sure the file's first bytes (never empty) make it: 0 not this format, 1 certain (a
    // magic number, a keyword), 2 a guess (text of no other kind). Null: told by option only.
    int (*match)(std::string_view head);
    // Read through libsigrok: takes a sample rate and libsigrok's options for the format.
    bool sigrok;
    // Its content has no time base at all: the detection's hint names it with --samplerate.
    bool needs_rate;
    // A port trace: its positions count port writes, and it takes the port's base.
    bool port_trace;
    // Reads `input` (rewound to its first byte) into `sink`; false with "<name>: ..." in
    // `error`.
    bool (*read)(capture_input* input, const format_request& request, capture_sink* sink,
                 std::string* error);
    // Its reader is libsigrok: a build without libsigrok (LC_SIGROK off, the Windows build)
    // tells the format still, and refuses it with format_absent's message.
    bool libsigrok;
};

// The rows in the order the help lists them.
std::span<const capture_format_info> capture_formats();
const capture_format_info& format_info(capture_format format);

// The format of `input` from its first bytes, which are read again by the reader (the input is
// rewound): the surest match, the first in the table among equals. Returns false with
// "<name>: ..." in `error` for an empty or unreadable file or one that is not text and no known
// format.
bool format_detect(capture_input* input, capture_format* format, std::string* error);

// A name --format takes as ours ("vcd", "sr", "access-log", ...). format_by_name returns false
// for other names, which may be libsigrok's own.
bool format_by_name(const std::string& name, capture_format* format);

// "csv, binary and other libsigrok formats": those that take a sample rate, for messages.
std::string format_rate_list();

// "access-log and qemu-trace": the port traces, for messages.
std::string format_port_trace_list();
// Whether this build reads the format: not one whose reader is libsigrok in a build without it.
bool format_built(const capture_format_info& info);
// "vcd, access-log and qemu-trace": the formats this build reads, for messages.
std::string format_built_list();
// "<input>: format sr is read through libsigrok, which this build of lc75824-decode lacks (it
// reads ...): decode it with the Linux build", for a format this build does not read, `name`
// being the format's (libsigrok's own name for the row of its other formats).
std::string format_absent(const std::string& input, const std::string& name);
