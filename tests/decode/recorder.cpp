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

void recorder::end(uint64_t position, uint64_t ignored_accesses) {
    record_.ended = true;
    record_.end_position = position;
    record_.ignored = ignored_accesses;
}
