// The sigrok reader's survey: every channel of a capture read through libsigrok (raw binary, a
// saved session, the demo device live), its level at the first sample and then each toggle;
// the switch to the three lines after any number of the sink's next() calls, within a packet
// or at its end, the lines then reported exactly as a plain read reports them; and the reading
// stopped at the sink's request.
#include "readers/sigrok_reader.h"
#include "recorder.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using changes = std::vector<recorded_change>;
using channel_changes = std::vector<recorded_channel_change>;

constexpr uint32_t survey_to_the_end = UINT32_MAX;

// A recorder that also counts the next() calls made by the end of each packet (the reader's
// delivered() after it), so that a switch can be placed at a packet's end.
class packet_counter final : public capture_sink {
  public:
    explicit packet_counter(const channel_map& map = {}, const survey_script& script = {})
        : inner_(map, script) {}
    const recording& recorded() const { return inner_.recorded(); }
    // By packet: the next() calls made up to its end.
    const std::vector<size_t>& asks_by_packet() const { return asks_by_packet_; }

    bool begin(const capture_header& header, capture_lines* lines) override {
        return inner_.begin(header, lines);
    }
    capture_next next(capture_lines* lines) override {
        ++asks_;
        return inner_.next(lines);
    }
    void channel_change(uint64_t position, uint32_t channel, bool level) override {
        inner_.channel_change(position, channel, level);
    }
    void change(uint64_t position, uint8_t lines) override { inner_.change(position, lines); }
    void end(uint64_t position, const port_tally& port) override { inner_.end(position, port); }
    void delivered() override { asks_by_packet_.push_back(asks_); }

  private:
    recorder inner_;
    size_t asks_ = 0;
    std::vector<size_t> asks_by_packet_;
};

// The channel changes at one position may come in any order: compared by channel.
channel_changes by_position_and_channel(channel_changes list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::tie(a.position, a.channel) < std::tie(b.position, b.channel);
    });
    return list;
}

bool bit_of(const std::string& samples, unsigned unit, uint64_t sample, uint32_t channel) {
    return ((static_cast<uint8_t>(samples[sample * unit + channel / 8]) >> channel % 8) & 1) != 0;
}

// What a survey of `channels` channels of `samples` reports, channel by channel.
channel_changes survey_of(const std::string& samples, unsigned unit, uint32_t channels) {
    channel_changes expected;
    const uint64_t count = samples.size() / unit;
    for (uint64_t sample = 0; sample < count; ++sample)
        for (uint32_t channel = 0; channel < channels; ++channel) {
            bool level = bit_of(samples, unit, sample, channel);
            if (sample == 0 || level != bit_of(samples, unit, sample - 1, channel))
                expected.push_back({sample, channel, level});
        }
    return expected;
}

// What a plain read of `lines` reports.
changes lines_of(const std::string& samples, unsigned unit, const capture_lines& lines) {
    changes expected;
    const uint64_t count = samples.size() / unit;
    for (uint64_t sample = 0; sample < count; ++sample) {
        uint8_t state = 0;
        if (bit_of(samples, unit, sample, lines.di))
            state |= chip_line_di;
        if (bit_of(samples, unit, sample, lines.cl))
            state |= chip_line_cl;
        if (bit_of(samples, unit, sample, lines.ce))
            state |= chip_line_ce;
        if (expected.empty() || expected.back().lines != state)
            expected.push_back({sample, state});
    }
    return expected;
}

// `count` samples of `unit` bytes: channels that toggle seldom, often or never, and now and
// then a burst in which every bit toggles at every sample, so that changes fall on every place
// of a block and of a packet, several at one position.
std::string noisy_samples(unsigned unit, uint64_t count, uint32_t seed) {
    std::string samples(count * unit, '\0');
    std::vector<uint8_t> now(unit, 0);
    now[0] = 0x08; // channel 3 stays high, channel 5 low
    uint32_t noise = seed;
    for (uint64_t sample = 0; sample < count; ++sample) {
        bool burst = sample % 5000 < 12;
        for (unsigned bit = 0; bit < unit * 8; ++bit) {
            if (bit == 3 || bit == 5)
                continue;
            noise = noise * 1103515245u + 12345u;
            // Channel b toggles about once in 16 << (b % 5) samples.
            bool toggle = burst || ((noise >> 8) & ((16u << bit % 5) - 1)) == 0;
            if (toggle)
                now[bit / 8] = static_cast<uint8_t>(now[bit / 8] ^ (1u << bit % 8));
        }
        std::memcpy(&samples[sample * unit], now.data(), unit);
    }
    return samples;
}

// A saved session of `channels` channels at 1 MHz, the samples in chunk files ("logic-1-1",
// "logic-1-2", ...) of the sizes given, in samples: libsigrok delivers a packet per chunk.
std::string write_session(const std::string& name, unsigned channels, unsigned unit,
                          const std::string& samples, const std::vector<uint64_t>& chunks) {
    std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
                           "total probes=" +
                           std::to_string(channels) + "\nsamplerate=1 MHz\ntotal analog=0\n";
    for (unsigned channel = 0; channel < channels; ++channel)
        metadata += "probe" + std::to_string(channel + 1) + "=D" + std::to_string(channel) + "\n";
    metadata += "unitsize=" + std::to_string(unit) + "\n";
    std::vector<std::pair<std::string, std::string>> files = {{"version", "2"},
                                                              {"metadata", metadata}};
    uint64_t at = 0;
    for (size_t chunk = 0; chunk < chunks.size(); ++chunk) {
        files.push_back({"logic-1-" + std::to_string(chunk + 1),
                         samples.substr(at * unit, chunks[chunk] * unit)});
        at += chunks[chunk];
    }
    EXPECT_EQ(at * unit, samples.size());
    std::string path = scratch(name).string();
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (archive == nullptr)
        return path;
    for (const auto& [file, content] : files) {
        // libzip reads the buffer when the archive is closed: `files` outlives that.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(archive, file.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

using reading = std::function<bool(capture_sink*, std::string*)>;

struct surveyed_capture {
    unsigned channels; // in the header
    unsigned unit;     // bytes per sample
    capture_lines lines;
    std::string samples;
    reading read;
};

channel_map numbered(const capture_lines& lines) {
    return {{std::to_string(lines.ce), false},
            {std::to_string(lines.cl), false},
            {std::to_string(lines.di), false}};
}

// A switch after `surveys` next() calls to `capture.lines`.
recording switched_after(const surveyed_capture& capture, uint32_t surveys,
                         capture_next after = capture_next::lines) {
    // Without a survey, the lines by number.
    packet_counter sink(numbered(capture.lines), {surveys, after, capture.lines});
    std::string error;
    EXPECT_TRUE(capture.read(&sink, &error)) << error;
    EXPECT_EQ(error, "");
    return sink.recorded();
}

// What a survey to the end had reported when it was asked for the (surveys + 1)th time.
channel_changes surveyed_before(const recording& whole, uint32_t surveys) {
    auto until =
        whole.channel_changes.begin() + static_cast<std::ptrdiff_t>(whole.asked_after.at(surveys));
    return channel_changes(whole.channel_changes.begin(), until);
}

changes joined(changes surveyed, const changes& then) {
    surveyed.insert(surveyed.end(), then.begin(), then.end());
    return surveyed;
}

// The captures surveyed: raw binary, which libsigrok's input takes a MiB at a time (the first
// packet comes with the second MiB), saved sessions, a packet per chunk file, and libsigrok's
// CSV; the packets of many blocks, some of fewer.
enum class container { binary, session, csv };

struct capture_kind {
    const char* name;
    container form;
    unsigned channels; // in the header
    unsigned unit;     // bytes per sample
    capture_lines lines;
    std::vector<uint64_t> chunks; // a session's chunk files, in samples; binary: one
};

const capture_kind kinds[] = {
    {"binary8", container::binary, 8, 1, {6, 0, 2}, {2200000}},
    // Four bits beyond the header's 12 channels, changing: not surveyed.
    {"binary12", container::binary, 12, 2, {11, 4, 9}, {1100000}},
    {"binary16", container::binary, 16, 2, {15, 1, 8}, {1100000}},
    {"session8", container::session, 8, 1, {7, 1, 0}, {50000, 123457, 4095, 30000}},
    {"session16", container::session, 16, 2, {9, 14, 2}, {40960, 77777, 1000}},
    {"csv8", container::csv, 8, 1, {0, 5, 3}, {100000}},
};

// For gtest's messages.
void PrintTo(const capture_kind& kind, std::ostream* out) {
    *out << kind.name;
}

surveyed_capture written(const capture_kind& kind) {
    uint64_t count = 0;
    for (uint64_t chunk : kind.chunks)
        count += chunk;
    std::string samples = noisy_samples(kind.unit, count, 7 * kind.channels);
    if (kind.form == container::session) {
        std::string path = write_session(std::string(kind.name) + ".sr", kind.channels, kind.unit,
                                         samples, kind.chunks);
        return {kind.channels, kind.unit, kind.lines, samples,
                [path](capture_sink* sink, std::string* error) {
                    return sigrok_session_read(path.c_str(), sink, error);
                }};
    }
    if (kind.form == container::csv) {
        std::string text;
        for (unsigned channel = 0; channel < kind.channels; ++channel)
            text += (channel == 0 ? "D" : ",D") + std::to_string(channel);
        text += "\n";
        for (uint64_t sample = 0; sample < count; ++sample) {
            for (unsigned channel = 0; channel < kind.channels; ++channel) {
                text += channel == 0 ? "" : ",";
                text += bit_of(samples, kind.unit, sample, channel) ? '1' : '0';
            }
            text += "\n";
        }
        std::string path = write_scratch_file(std::string(kind.name) + ".csv", text);
        return {kind.channels, kind.unit, kind.lines, samples,
                [path](capture_sink* sink, std::string* error) {
                    return sigrok_path(path, "csv", {{"samplerate", "1000"}}, sink, error);
                }};
    }
    std::string path = write_scratch_file(std::string(kind.name) + ".bin", samples);
    std::string channels = std::to_string(kind.channels);
    return {kind.channels, kind.unit, kind.lines, samples,
            [path, channels](capture_sink* sink, std::string* error) {
                return sigrok_path(path, "binary",
                                   {{"numchannels", channels}, {"samplerate", "1000"}}, sink,
                                   error);
            }};
}

class SigrokSurvey : public testing::TestWithParam<capture_kind> {};

TEST_P(SigrokSurvey, ReportsEveryChannelThenSwitchesToTheLinesAnywhereAsAPlainReadWould) {
    const surveyed_capture capture = written(GetParam());
    const uint64_t last = capture.samples.size() / capture.unit - 1;

    packet_counter plain(numbered(capture.lines));
    std::string error;
    ASSERT_TRUE(capture.read(&plain, &error)) << error;
    EXPECT_EQ(plain.recorded().changes, lines_of(capture.samples, capture.unit, capture.lines));
    EXPECT_TRUE(plain.recorded().channel_changes.empty());

    // Surveyed to the end: every channel of the header, exactly, and then the end.
    packet_counter whole({}, {survey_to_the_end, capture_next::lines, capture.lines});
    ASSERT_TRUE(capture.read(&whole, &error)) << error;
    const recording& all = whole.recorded();
    EXPECT_EQ(by_position_and_channel(all.channel_changes),
              survey_of(capture.samples, capture.unit, capture.channels));
    EXPECT_TRUE(all.changes.empty());
    EXPECT_TRUE(all.ended);
    EXPECT_EQ(all.end_position, last);
    // Several packets (libsigrok's CSV input gathers 4 Mi samples into one), the first asked
    // about after many blocks, the last ask at the end of the last packet.
    const std::vector<size_t>& asks = whole.asks_by_packet();
    ASSERT_GE(asks.size(), GetParam().form == container::csv ? 1u : 2u);
    EXPECT_GT(asks[0], 2u);
    EXPECT_EQ(asks.back(), all.asked_after.size());

    // Switched at the first asks, within the first packet, at its end, after the next one's
    // first block, halfway and at the very last ask (after the last sample).
    const uint32_t first_end = static_cast<uint32_t>(asks[0]);
    const uint32_t total = static_cast<uint32_t>(all.asked_after.size());
    for (uint32_t surveys :
         {1u, 2u, 3u, first_end - 1, first_end, first_end + 1, total / 2, total - 1}) {
        if (surveys >= total) // one packet only
            continue;
        SCOPED_TRACE(surveys);
        recording switched = switched_after(capture, surveys);
        EXPECT_EQ(switched.asked_after.size(), surveys + 1);
        EXPECT_EQ(switched.channel_changes, surveyed_before(all, surveys));
        EXPECT_EQ(joined(surveyed_lines(switched, capture.lines), switched.changes),
                  plain.recorded().changes);
        EXPECT_TRUE(switched.ended);
        EXPECT_EQ(switched.end_position, last);
    }
}

TEST_P(SigrokSurvey, StopsWhereTheSinkSaysWithoutAnErrorOrAnEnd) {
    const surveyed_capture capture = written(GetParam());
    recording whole = switched_after(capture, survey_to_the_end);
    // At the first ask, right after the header, or after some blocks.
    for (uint32_t surveys : {0u, 1u, 5u}) {
        SCOPED_TRACE(surveys);
        recording stopped = switched_after(capture, surveys, capture_next::stop);
        EXPECT_EQ(stopped.asked_after.size(), surveys + 1);
        EXPECT_EQ(stopped.channel_changes, surveyed_before(whole, surveys));
        EXPECT_TRUE(stopped.changes.empty());
        EXPECT_FALSE(stopped.ended);
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, SigrokSurvey, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<capture_kind>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The demo device's "incremental" pattern: sample n holds n mod 256 on D0..D7, in packets of at
// most one block.
std::string counting(uint64_t count) {
    std::string samples(count, '\0');
    for (uint64_t sample = 0; sample < count; ++sample)
        samples[sample] = static_cast<char>(sample & 0xFF);
    return samples;
}

sigrok_live demo(uint64_t limit_samples, uint64_t limit_ms, const std::atomic<bool>* stop) {
    return {"demo", {{"pattern", "incremental"}}, 1000000, limit_samples, limit_ms, stop, nullptr};
}

TEST(SigrokSurveyLive, SurveysTheFirstPacketsThenFollowsTheLines) {
    const uint64_t count = 40000;
    const capture_lines lines = {2, 1, 0};
    std::atomic<bool> stop{false};
    packet_counter sink({}, {3, capture_next::lines, lines});
    std::string error;
    ASSERT_TRUE(sigrok_live_read(demo(count, 0, &stop), &sink, &error)) << error;
    const recording& r = sink.recorded();
    // Asked after the header and after each of the first three packets, the third answered
    // with the lines.
    ASSERT_GE(sink.asks_by_packet().size(), 4u);
    EXPECT_EQ(std::vector<size_t>(sink.asks_by_packet().begin(), sink.asks_by_packet().begin() + 4),
              (std::vector<size_t>{2, 3, 4, 4}));
    EXPECT_EQ(r.header.channels.size(), 8u);
    const std::string samples = counting(count);
    ASSERT_FALSE(r.channel_changes.empty());
    const uint64_t surveyed = r.channel_changes.back().position + 1;
    channel_changes expected = survey_of(samples.substr(0, surveyed), 1, 8);
    EXPECT_EQ(by_position_and_channel(r.channel_changes), expected);
    EXPECT_EQ(joined(surveyed_lines(r, lines), r.changes), lines_of(samples, 1, lines));
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.end_position, count - 1);
}

TEST(SigrokSurveyLive, StopsTheDeviceAsAtCtrlCWhenTheSinkStops) {
    std::atomic<bool> stop{false};
    packet_counter sink({}, {2, capture_next::stop, {}});
    std::string error;
    auto start = std::chrono::steady_clock::now();
    // Without the stop the capture would run for the 20 s given.
    ASSERT_TRUE(sigrok_live_read(demo(0, 20000, &stop), &sink, &error)) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(error, "");
    const recording& r = sink.recorded();
    EXPECT_EQ(r.asked_after.size(), 3u);
    // Stopped at the end of the second packet: only the first was delivered.
    EXPECT_EQ(sink.asks_by_packet(), (std::vector<size_t>{2}));
    EXPECT_EQ(by_position_and_channel(r.channel_changes),
              survey_of(counting(r.channel_changes.back().position + 1), 1, 8));
    EXPECT_TRUE(r.changes.empty());
    EXPECT_FALSE(r.ended);
}

} // namespace
