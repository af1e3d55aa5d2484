#include "recorder.h"

namespace {

recording record;

} // namespace

void recording_start(const channel_map& map) {
    record = {};
    record.map = map;
}

const recording& recorded() {
    return record;
}

bool capture_begin(const capture_header& header, capture_lines* lines) {
    record.header = header;
    record.begun = true;
    uint8_t inverted = 0;
    return channel_map_resolve(record.map, header, lines, &inverted, &record.refusal);
}

void capture_change(uint64_t position, uint8_t lines) {
    record.changes.push_back({position, lines});
}

void capture_end(uint64_t position, uint64_t ignored_accesses) {
    record.ended = true;
    record.end_position = position;
    record.ignored = ignored_accesses;
}
