/*
 * Appends what a reader reports through the sink calls to one recording, and answers the reader
 * from the script. Lines are given out in begin when no survey is scripted, otherwise in next once
 * the surveys are used up. surveyed_lines works afterwards, on the finished recording alone.
 */
#include "recorder.h"

recorder::recorder(const channel_map& map, const survey_script& script) : script_(script) {
    record_.map = map;
}

// A surveying recorder names no lines at the start: its capture may have none named.
bool recorder::begin(const capture_header& header, capture_lines* lines) {
    record_.header = header;
    record_.begun = true;
    if (script_.surveys != 0)
        return true;
    uint8_t inverted = 0;
    return channel_map_resolve(record_.map, header, lines, &inverted, &record_.refusal);
}

capture_next recorder::next(capture_lines* lines) {
    record_.asked_after.push_back(record_.channel_changes.size());
    // The push above already counts this call, so with surveys at 2 the first two calls survey and
    // the third gets the scripted answer.
    if (record_.asked_after.size() <= script_.surveys)
        return capture_next::survey;
    // Without surveys, begin has resolved the lines, and found must not overwrite them.
    if (script_.surveys != 0 && script_.after == capture_next::lines)
        *lines = script_.found;
    return script_.after;
}

void recorder::channel_change(uint64_t position, uint32_t channel, bool level) {
    record_.channel_changes.push_back({position, channel, level});
}

void recorder::change(uint64_t position, uint8_t lines) {
    record_.changes.push_back({position, lines});
}

void recorder::end(uint64_t position, const port_tally& port) {
    record_.ended = true;
    record_.end_position = position;
    record_.ignored = port.ignored_accesses;
    record_.undriven = port.undriven_writes;
}

bool sigrok_path(const std::string& path, const std::string& format,
                 const std::vector<sigrok_option>& options, capture_sink* sink,
                 std::string* error) {
    capture_input input;
    if (!capture_input_open(&input, path, error))
        return false;
    bool ok = sigrok_input_read(&input, format, options, sink, error);
    capture_input_close(&input);
    return ok;
}

std::vector<recorded_change> surveyed_lines(const recording& record, const capture_lines& lines) {
    const struct {
        uint32_t channel;
        uint8_t bit;
    } carried[] = {{lines.di, chip_line_di}, {lines.cl, chip_line_cl}, {lines.ce, chip_line_ce}};
    std::vector<recorded_change> states;
    uint8_t state = 0;
    bool any = false;
    for (size_t i = 0; i < record.channel_changes.size(); ++i) {
        const recorded_channel_change& change = record.channel_changes[i];
        for (const auto& line : carried) {
            // No break on a match: two lines may share a channel, and both bits must then follow
            // it.
            if (line.channel == change.channel)
                state = static_cast<uint8_t>(change.level ? state | line.bit : state & ~line.bit);
        }
        // Changes at one position count as simultaneous, so DI and CL both rising at 40 give one
        // state. This needs equal positions to be adjacent.
        bool last_at_position = i + 1 == record.channel_changes.size() ||
                                record.channel_changes[i + 1].position != change.position;
        if (!last_at_position)
            continue;
        // The first position is reported even when its state is 0; testing any first also keeps
        // back() off an empty vector.
        if (!any || states.back().lines != state)
            states.push_back({change.position, state});
        any = true;
    }
    return states;
}
