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
    if (record_.asked_after.size() <= script_.surveys)
        return capture_next::survey;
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
