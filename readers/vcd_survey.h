// The VCD reader's survey: every channel's value while the sink surveys, each code with the
// channels it carries, and the levels reported through capture_sink::channel_change.
#pragma once

#include "decode/capture.h"
#include "vcd_codes.h"
#include "vcd_definitions.h"
#include "vcd_levels.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vcd {

// A channel's place in its code's value (channel_source's offset), by the code.
struct carried_channel {
    uint32_t channel;
    uint32_t offset;
};

// While the sink surveys: every channel's value, each code with the channels it carries.
struct channel_survey {
    channel_codes table;
    struct code_channels {
        uint32_t first; // in `carried`
        uint32_t count;
    };
    std::vector<code_channels> codes;
    std::vector<carried_channel> carried;
    std::vector<level> value;      // by channel, after the changes read so far
    std::vector<uint8_t> reported; // by channel: the level last reported, 1 for high
    // The channels whose value changed since the last position was reported, each once.
    std::vector<uint8_t> touched; // by channel: in `touched_channels`
    std::vector<uint32_t> touched_channels;
    bool started; // every channel's level at the first position is reported
};

// The survey from the first position on: each code's channels, in channel order, every
// channel low until a value comes.
void survey_start(channel_survey* survey, const definitions& defs);

// A value of the survey's code `index`: each of its channels at its place, extended on the left
// as a vector's value is (vcd_reader.h).
void survey_value(channel_survey* survey, int32_t index, std::string_view value);

// The position that ends at `position`, reported to `sink`: at the first every channel's level,
// later the channels whose level changed. x and z are low.
void survey_report(channel_survey* survey, uint64_t position, capture_sink* sink);

} // namespace vcd
