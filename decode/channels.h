// Which capture channels carry CE, CL and DI: each named on the command line by channel name
// or number, with a leading "~" for a line that reaches the analyser inverted (through an
// inverting buffer, say).
#pragma once

#include "capture.h"

#include <cstdint>
#include <string>

// One line as the user named it. An empty name means "not named": the capture's wiring (port
// traces) or the line's own name (CE, CL, DI).
struct channel_choice {
    std::string name;
    bool inverted;
};

// Parses "D5", "3", "~D5". Returns false with the reason in `error` for an empty name.
bool channel_choice_parse(const std::string& text, channel_choice* choice, std::string* error);

struct channel_map {
    channel_choice ce;
    channel_choice cl;
    channel_choice di;
};

// Finds the three lines among `header`'s channels. A number is the channel of that number; a
// name matches a channel of that name, or, for VCD, the last parts of its scope path ("CE" or
// "lc75824.CE" for "top.lc75824.CE"); failing both, the same without regard to case; failing
// that, the same without the name's spaces ("lpt [2]" as a VCD writes a bit select apart). A
// name that fits several channels is refused with them listed. Two lines on one channel are
// refused. On success `lines` holds the
// channel numbers and `inverted` the capture_* bits of the inverted lines; otherwise `error`
// says what is missing and lists the capture's channels.
bool channel_map_resolve(const channel_map& map, const capture_header& header, capture_lines* lines,
                         uint8_t* inverted, std::string* error);

// Whether some channel of `header` has the name `name`, as channel_map_resolve matches names
// (once or more often).
bool channel_named(const std::string& name, const capture_header& header);
