// A stand-in for the decoder behind the readers: the sink a reader feeds in the tests. It
// resolves the lines as the decoder would and records what the reader reports.
#pragma once

#include "decode/capture.h"
#include "decode/channels.h"
#include "readers/capture_input.h"
#include "readers/sigrok_reader.h"

#include <cstdint>
#include <string>
#include <vector>

struct recorded_change {
    uint64_t position;
    uint8_t lines;
    bool operator==(const recorded_change&) const = default;
};

struct recorded_channel_change {
    uint64_t position;
    uint32_t channel;
    bool level;
    bool operator==(const recorded_channel_change&) const = default;
};

// How a recorder answers next(): survey for the first `surveys` calls, then `after`, with the
// lines `found` when `after` is lines. The default never surveys.
struct survey_script {
    uint32_t surveys = 0;
    capture_next after = capture_next::lines;
    capture_lines found = {};
};

struct recording {
    channel_map map; // what the "user" named
    capture_header header;
    bool begun;
    std::string refusal; // channel_map_resolve's complaint
    std::vector<recorded_change> changes;
    std::vector<recorded_channel_change> channel_changes;
    // The number of channel changes reported by each next() call, in order.
    std::vector<size_t> asked_after;
    bool ended;
    uint64_t end_position;
    uint64_t ignored;
    uint64_t undriven;
};

// The capture is resolved with `map`.
class recorder final : public capture_sink {
  public:
    explicit recorder(const channel_map& map = {}, const survey_script& script = {});
    const recording& recorded() const { return record_; }

    bool begin(const capture_header& header, capture_lines* lines) override;
    capture_next next(capture_lines* lines) override;
    void channel_change(uint64_t position, uint32_t channel, bool level) override;
    void change(uint64_t position, uint8_t lines) override;
    void end(uint64_t position, const port_tally& port) override;

  private:
    recording record_ = {};
    survey_script script_;
};

// What a reader surveyed, seen through three of its channels: the line states (chip_line_* bits)
// a plain read of `lines` would report, one per position where one of them changed, the first at
// the first position. Followed by `record`'s own changes, the whole equals a plain read of the
// same capture when the survey switched to `lines`.
std::vector<recorded_change> surveyed_lines(const recording& record, const capture_lines& lines);

// A reader of ours (vcd_read, access_log_read, qemu_trace_read) on the file at `path`, opened
// as the decoder opens its input.
template <typename reader>
bool read_path(reader read, const std::string& path, capture_sink* sink, std::string* error) {
    capture_input input;
    if (!capture_input_open(&input, path, error))
        return false;
    capture_input_rewind(&input, true);
    bool ok = read(input.file, input.name.c_str(), sink, error);
    capture_input_close(&input);
    return ok;
}

// sigrok_input_read on the file at `path`, opened the same way.
bool sigrok_path(const std::string& path, const std::string& format,
                 const std::vector<sigrok_option>& options, capture_sink* sink, std::string* error);
