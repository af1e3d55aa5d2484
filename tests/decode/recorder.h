// A stand-in for the decoder behind the readers: it resolves the lines as the decoder would
// and records what a reader reports.
#pragma once

#include "decode/capture.h"
#include "decode/channels.h"

#include <cstdint>
#include <string>
#include <vector>

struct recorded_change {
    uint64_t position;
    uint8_t lines;
    bool operator==(const recorded_change&) const = default;
};

struct recording {
    channel_map map; // what the "user" named
    capture_header header;
    bool begun;
    std::string refusal; // channel_map_resolve's complaint
    std::vector<recorded_change> changes;
    bool ended;
    uint64_t end_position;
    uint64_t ignored;
};

// Clears the record; the next capture is resolved with `map`.
void recording_start(const channel_map& map = {});
const recording& recorded();
