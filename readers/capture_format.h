// The kinds of capture lc75824-decode reads, one record each, as libsigrok describes its input
// modules: the name --format takes, what the help says of it, how its content is told, whether
// it is read through libsigrok (and so takes a sample rate and libsigrok's options), and the
// reader's call. Detection, the option checks, the choice of reader and the help all read the
// table.
#pragma once

#include "capture_input.h"
#include "decode/capture.h"
#include "sigrok_option.h"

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
// and the options to set (the user's, with the sample rate).
struct format_request {
    std::string sigrok_name;
    std::vector<sigrok_option> options;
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
    // Reads `input` (rewound to its first byte) into `sink`; false with "<name>: ..." in
    // `error`.
    bool (*read)(capture_input* input, const format_request& request, capture_sink* sink,
                 std::string* error);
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
