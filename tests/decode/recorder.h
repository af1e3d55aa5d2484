// A stand-in for the decoder behind the readers: the sink a reader feeds in the tests. It
// resolves the lines as the decoder would and records what the reader reports.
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

// The capture is resolved with `map`.
class recorder final : public capture_sink {
  public:
    explicit recorder(const channel_map& map = {});
    const recording& recorded() const { return record_; }

    bool begin(const capture_header& header, capture_lines* lines) override;
    void change(uint64_t position, uint8_t lines) override;
    void end(uint64_t position, uint64_t ignored_accesses) override;

  private:
    recording record_ = {};
};
