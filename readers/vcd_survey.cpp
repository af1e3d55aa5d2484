/*
 * Turns the values of codes into level changes of single channels, reported once per position.
 * survey_start groups the channels by code, survey_value updates and marks the channels of one
 * code, and survey_report sends the sink what differs from its last report, then clears the marks.
 * It has to run between the values of two positions, or their changes would merge into one.
 */
#include "vcd_survey.h"

namespace vcd {

void survey_start(channel_survey* survey, const definitions& defs) {
    const std::vector<channel_source>& sources = defs.sources;
    survey->table.build(defs.codes.size());
    for (const std::string& code : defs.codes)
        survey->table.add(code);
    std::vector<std::vector<carried_channel>> by_code;
    for (size_t channel = 0; channel < sources.size(); ++channel) {
        int32_t index = channel_codes::none;
        survey->table.lookup(sources[channel].code, &index);
        // The first channel of a code gives it the next index; later ones, such as a vector's
        // other bits, find that index and join its list.
        if (index == channel_codes::none) {
            index = static_cast<int32_t>(by_code.size());
            by_code.emplace_back();
            survey->table.set_slot(sources[channel].code, index);
        }
        by_code[static_cast<size_t>(index)].push_back(
            {static_cast<uint32_t>(channel), sources[channel].offset});
    }
    // Lists of 1, 3 and 2 channels become runs in `carried` that start at 0, 1 and 4.
    for (const std::vector<carried_channel>& channels : by_code) {
        survey->codes.push_back({static_cast<uint32_t>(survey->carried.size()),
                                 static_cast<uint32_t>(channels.size())});
        survey->carried.insert(survey->carried.end(), channels.begin(), channels.end());
    }
    survey->value.assign(sources.size(), level::low);
    survey->reported.assign(sources.size(), 0);
    survey->touched.assign(sources.size(), 0);
}

void survey_value(channel_survey* s, int32_t index, std::string_view value) {
    if (value.empty())
        return;
    level first = level_of(value[0]);
    level extension = first == level::high || first == level::low ? level::low : first;
    const channel_survey::code_channels& code = s->codes[static_cast<size_t>(index)];
    for (uint32_t i = code.first; i < code.first + code.count; ++i) {
        const carried_channel& carried = s->carried[i];
        // Offsets count from the value's right end: of "x10", offset 0 takes 0, offset 1 takes 1,
        // offset 2 takes x, and offset 3 takes the extension, x again.
        level bit = carried.offset < value.size()
                        ? level_of(value[value.size() - 1 - carried.offset])
                        : extension;
        uint32_t channel = carried.channel;
        if (bit == level::invalid || bit == s->value[channel])
            continue;
        s->value[channel] = bit;
        if (s->touched[channel] == 0) {
            s->touched[channel] = 1;
            s->touched_channels.push_back(channel);
        }
    }
}

void survey_report(channel_survey* s, uint64_t position, capture_sink* sink) {
    if (!s->started) {
        for (size_t channel = 0; channel < s->value.size(); ++channel) {
            s->reported[channel] = s->value[channel] == level::high;
            sink->channel_change(position, static_cast<uint32_t>(channel),
                                 s->reported[channel] != 0);
        }
        s->started = true;
    } else {
        for (uint32_t channel : s->touched_channels) {
            // A marked channel may have nothing to report: low to high and back within one
            // position, or low to x, leaves `high` at 0.
            uint8_t high = s->value[channel] == level::high;
            if (high != s->reported[channel]) {
                s->reported[channel] = high;
                sink->channel_change(position, channel, high != 0);
            }
        }
    }
    for (uint32_t channel : s->touched_channels)
        s->touched[channel] = 0;
    s->touched_channels.clear();
}

} // namespace vcd
