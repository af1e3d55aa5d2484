#include "recorder.h"

recorder::recorder(const channel_map& map) {
    record_.map = map;
}

bool recorder::begin(const capture_header& header, capture_lines* lines) {
    record_.header = header;
    record_.begun = true;
    uint8_t inverted = 0;
    return channel_map_resolve(record_.map, header, lines, &inverted, &record_.refusal);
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
