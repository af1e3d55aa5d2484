#include "sigrok_reader.h"

#include "csv_layout.h"
#include "session_check.h"
#include "watched_run.h"

#include <libsigrokcxx/libsigrokcxx.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// libsigrok's context, made once: the library keeps its log settings process-wide anyway.
std::shared_ptr<sigrok::Context> library() {
    static std::shared_ptr<sigrok::Context> shared;
    if (!shared) {
        shared = sigrok::Context::create();
        shared->set_log_level(sigrok::LogLevel::WARN);
    }
    return shared;
}

// Where each line's channel sits in a sample: byte and bit mask, in the order DI, CL, CE.
struct sample_layout {
    unsigned byte[3];
    uint8_t mask[3];
    // When all three share one byte, that byte's value gives the lines directly.
    bool one_byte;
    uint8_t by_byte[256];
};

// Samples surveyed between two of the sink's next() calls at most: a packet (up to 4 MiB of a
// session file) is surveyed in blocks of this many, so that a sink that has seen enough says so
// before the channel changes of a whole packet come.
constexpr size_t survey_block = 4096;

// Follows the logic packets of one capture: asks the sink for the channels when the first
// samples arrive, surveys every channel while the sink asks so, then reports each change of the
// three lines' state.
struct logic_feed {
    bool begun;
    bool surveying; // every channel is reported, not yet the three lines
    uint64_t limit; // samples to take, 0 for all
    // Nothing more to take: the limit is reached, the sink refused the capture or stopped the
    // reading. Read by the live capture's watcher, beside the session's thread, which then stops
    // the device as at Ctrl+C.
    std::atomic<bool> full;
    bool refused; // the sink cannot follow the capture: ignore the rest
    bool stopped; // the sink asked to stop: ignore the rest, no end()
    uint64_t samplerate;
    uint64_t samples;
    // The lines' state last reported, or 0x100 before the first report (a state no sample has:
    // the lines use 3 bits), so that the first is reported whatever it is.
    unsigned lines;
    capture_lines wanted; // the channels of the lines: begin()'s, or next()'s after a survey
    sample_layout layout;
    uint32_t channels;             // in the header: the most a survey reports
    std::vector<uint8_t> previous; // surveying: the last sample surveyed, empty before the first
};

// One read through libsigrok: the sink it feeds, the feed, and libsigrok's own account of a
// failure (its last error or warning) for the message. While it lives, libsigrok's complaints
// come to it.
struct sigrok_reading {
    capture_sink* sink;
    std::shared_ptr<sigrok::Context> context;
    std::string complaint;
    // Channel names to use in place of libsigrok's (see csv_layout), by channel number.
    std::vector<std::string> renamed;
    logic_feed feed{};
    // A line the samples do not carry, found when they arrive: the capture ends there.
    std::string fault;
    // A live capture's, for its watcher; null otherwise.
    sigrok_live_progress* progress = nullptr;
    // A saved session's, stopped at the sink's request; null otherwise (the live capture's
    // watcher stops its own, an input stops at the next chunk of the file).
    sigrok::Session* session = nullptr;

    explicit sigrok_reading(capture_sink* to) : sink(to), context(library()) {
        context->set_log_callback([this](const sigrok::LogLevel* level, std::string message) {
            if (level == sigrok::LogLevel::ERR || complaint.empty())
                complaint = std::move(message);
        });
    }
    ~sigrok_reading() {
        context->set_log_callback([](const sigrok::LogLevel*, std::string) {});
    }
    sigrok_reading(const sigrok_reading&) = delete;
    sigrok_reading& operator=(const sigrok_reading&) = delete;

    // " (libsigrok: ...)" or nothing, for messages that do not name libsigrok otherwise.
    std::string complaint_note(const char* lead = "libsigrok: ") const {
        return complaint.empty() ? "" : " (" + std::string(lead) + complaint + ")";
    }
};

uint64_t samplerate_of(const Glib::VariantBase& value) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<guint64>>(value).get();
}

capture_header header_of(const sigrok_reading& r, const std::shared_ptr<sigrok::Device>& device) {
    capture_header header;
    for (const std::shared_ptr<sigrok::Channel>& channel : device->channels()) {
        if (channel->type() != sigrok::ChannelType::LOGIC)
            continue;
        unsigned index = channel->index();
        if (header.channels.size() <= index)
            header.channels.resize(index + 1);
        header.channels[index] = channel->name();
    }
    if (r.renamed.size() == header.channels.size())
        header.channels = r.renamed;
    header.unit = capture_unit::samples;
    header.period_num = r.feed.samplerate != 0 ? 1 : 0;
    header.period_den = r.feed.samplerate != 0 ? r.feed.samplerate : 1;
    header.wired = false;
    header.wiring = {};
    return header;
}

// Where `lines`' channels sit in a sample.
void layout_lines(sample_layout* layout, const capture_lines& lines) {
    const uint32_t channels[3] = {lines.di, lines.cl, lines.ce};
    for (int line = 0; line < 3; ++line) {
        layout->byte[line] = channels[line] / 8;
        layout->mask[line] = static_cast<uint8_t>(1u << (channels[line] % 8));
    }
    layout->one_byte = layout->byte[0] == layout->byte[1] && layout->byte[1] == layout->byte[2];
    for (unsigned value = 0; value < 256; ++value) {
        uint8_t state = 0;
        for (int line = 0; line < 3; ++line)
            if ((value & layout->mask[line]) != 0)
                state |= static_cast<uint8_t>(1u << line);
        layout->by_byte[value] = state;
    }
}

// The reading ends at the sink's request: a saved session is told to stop, a live capture's
// watcher sees `full`, an input's sending sees `stopped`.
void stop_feed(sigrok_reading* r) {
    r->feed.stopped = true;
    r->feed.full = true;
    if (r->session != nullptr)
        r->session->stop();
}

// What the sink does next, asked between positions. False when it stops the reading.
bool ask_next(sigrok_reading* r) {
    logic_feed& feed = r->feed;
    switch (r->sink->next(&feed.wanted)) {
    case capture_next::lines:
        feed.surveying = false;
        layout_lines(&feed.layout, feed.wanted);
        return true;
    case capture_next::survey: feed.surveying = true; return true;
    case capture_next::stop: break;
    }
    stop_feed(r);
    return false;
}

bool feed_begin(sigrok_reading* r, const std::shared_ptr<sigrok::Device>& device) {
    logic_feed& feed = r->feed;
    if (feed.samplerate == 0) {
        try {
            feed.samplerate = samplerate_of(device->config_get(sigrok::ConfigKey::SAMPLERATE));
        } catch (const std::exception&) {
            // No rate known: positions stay sample numbers without time.
        }
    }
    capture_header header = header_of(*r, device);
    if (!r->sink->begin(header, &feed.wanted))
        return false;
    feed.channels = static_cast<uint32_t>(header.channels.size());
    feed.lines = 0x100;
    ask_next(r);
    return true;
}

// The lines' bits in a machine word of whole samples of `unit` bytes (each sample's mask
// repeated, in memory order), so that a run of samples whose lines stay as they are passes a
// word at a time; 0 when the unit does not divide a word or a line lies beyond it.
uint64_t word_mask_of(const sample_layout& layout, size_t unit) {
    if (unit != 1 && unit != 2 && unit != 4 && unit != 8)
        return 0;
    uint8_t bytes[8] = {};
    for (int line = 0; line < 3; ++line) {
        if (layout.byte[line] >= unit)
            return 0;
        for (size_t at = layout.byte[line]; at < 8; at += unit)
            bytes[at] |= layout.mask[line];
    }
    uint64_t mask = 0;
    std::memcpy(&mask, bytes, 8);
    return mask;
}

// Sample `sample` (of 1, 2, 4 or 8 bytes) repeated over a word, in memory order.
uint64_t repeated(const uint8_t* sample, size_t unit) {
    switch (unit) {
    case 1: return sample[0] * uint64_t{0x0101010101010101};
    case 2: {
        uint16_t value;
        std::memcpy(&value, sample, 2);
        return value * uint64_t{0x0001000100010001};
    }
    case 4: {
        uint32_t value;
        std::memcpy(&value, sample, 4);
        return value * uint64_t{0x0000000100000001};
    }
    default: {
        uint64_t value;
        std::memcpy(&value, sample, 8);
        return value;
    }
    }
}

// A line whose channel the samples are too narrow to hold (it would read as always low): the
// capture ends, with the reason in the reading's fault. False when there is none.
bool beyond_width(sigrok_reading* r, size_t unit) {
    static const char* const names[3] = {"DI", "CL", "CE"};
    const sample_layout& layout = r->feed.layout;
    for (int line = 0; line < 3; ++line) {
        if (layout.byte[line] >= unit) {
            unsigned channel = layout.byte[line] * 8;
            for (uint8_t mask = layout.mask[line]; mask > 1; mask = static_cast<uint8_t>(mask >> 1))
                ++channel;
            r->fault = std::string(names[line]) + " is channel " + std::to_string(channel) +
                       ", beyond the samples' " + std::to_string(unit * 8) + " channels";
            return true;
        }
    }
    return false;
}

// The three lines in one sample: through the byte's table when they share a byte.
inline uint8_t lines_of(const sample_layout& layout, const uint8_t* sample) {
    if (layout.one_byte)
        return layout.by_byte[sample[layout.byte[0]]];
    uint8_t lines = 0;
    for (int line = 0; line < 3; ++line)
        if ((sample[layout.byte[line]] & layout.mask[line]) != 0)
            lines |= static_cast<uint8_t>(1u << line);
    return lines;
}

// The first sample from `i` on (before `to`) that differs from `before`: runs of equal samples
// passed a machine word at a time where a word holds whole samples, as the lines' scan passes
// them, the rest one at a time by their caller.
size_t past_equal_samples(const uint8_t* data, size_t unit, size_t i, size_t to,
                          const uint8_t* before) {
    if (unit != 1 && unit != 2 && unit != 4 && unit != 8)
        return i;
    const uint64_t pattern = repeated(before, unit);
    const size_t per_word = 8 / unit;
    for (; i + per_word <= to; i += per_word) {
        uint64_t word;
        std::memcpy(&word, data + i * unit, 8);
        if (word != pattern)
            break;
    }
    return i;
}

// Reports samples [from, to) of a packet channel by channel: at the capture's first sample
// every surveyed channel's level, then each toggle (a bit of the XOR with the sample before).
// The header's channels are surveyed, as far as the samples hold them.
void survey_samples(sigrok_reading* r, const uint8_t* data, size_t unit, size_t from, size_t to) {
    logic_feed& feed = r->feed;
    capture_sink* sink = r->sink;
    const uint32_t channels = static_cast<uint32_t>(std::min<uint64_t>(feed.channels, unit * 8));
    const size_t bytes = (channels + 7) / 8;
    const unsigned tail = channels % 8 == 0 ? 0xFFu : (1u << (channels % 8)) - 1;
    size_t i = from;
    if (feed.previous.empty()) {
        const uint8_t* first = data + i * unit;
        for (uint32_t channel = 0; channel < channels; ++channel)
            sink->channel_change(feed.samples + i, channel,
                                 ((first[channel / 8] >> channel % 8) & 1) != 0);
        feed.previous.assign(first, first + unit);
        ++i;
    }
    feed.previous.resize(unit);
    const uint8_t* before = feed.previous.data();
    for (; i < to; ++i) {
        i = past_equal_samples(data, unit, i, to, before);
        if (i == to)
            break;
        const uint8_t* sample = data + i * unit;
        for (size_t byte = 0; byte < bytes; ++byte) {
            unsigned toggled = static_cast<unsigned>(sample[byte] ^ before[byte]);
            if (byte + 1 == bytes)
                toggled &= tail;
            for (; toggled != 0; toggled &= toggled - 1) {
                int bit = std::countr_zero(toggled);
                sink->channel_change(feed.samples + i, static_cast<uint32_t>(byte * 8 + bit),
                                     ((sample[byte] >> bit) & 1) != 0);
            }
        }
        before = sample;
    }
    if (before != feed.previous.data())
        std::memcpy(feed.previous.data(), before, unit);
}

// Surveys a packet's `count` samples from its start a block at a time, the sink asked after
// each, for as long as it answers survey. Returns where the survey ended: the packet's end, or
// where the sink named the lines or stopped the reading.
size_t survey_packet(sigrok_reading* r, const uint8_t* data, size_t unit, size_t count) {
    size_t from = 0;
    while (r->feed.surveying && from < count) {
        size_t to = std::min(count, from + survey_block);
        survey_samples(r, data, unit, from, to);
        from = to;
        if (!ask_next(r))
            break;
    }
    return from;
}

// Reports the changes of the lines' state in samples [from, count) of a packet. Out of line:
// inlined into the packet's handler beside the survey, its loops keep fewer values in registers
// and cost more instructions per change.
[[gnu::noinline]] void scan_lines(sigrok_reading* r, const uint8_t* data, size_t unit, size_t from,
                                  size_t count) {
    logic_feed& feed = r->feed;
    // The sink may touch the feed; a copy of the layout is the loop's own.
    const sample_layout layout = feed.layout;
    const uint64_t mask = word_mask_of(layout, unit);
    // Samples looked at one by one before the words are compared again: a word's worth (the
    // block's first word, one that holds a change, the block's tail), or all when the unit
    // allows no word.
    const size_t step = mask != 0 ? 8 / unit : count;
    const uint8_t* const end = data + count * unit;
    unsigned last = feed.lines;
    for (size_t i = from; i < count;) {
        for (size_t stop = std::min(count, i + step); i < stop; ++i) {
            uint8_t lines = lines_of(layout, data + i * unit);
            if (lines != last) {
                r->sink->change(feed.samples + i, lines);
                last = lines;
            }
        }
        if (mask == 0)
            break;
        // Then whole words, as long as all their samples match the last one in the lines' bits.
        const uint64_t still = repeated(data + (i - 1) * unit, unit);
        const uint8_t* at = data + i * unit;
        for (uint64_t word; end - at >= 8; at += 8) {
            std::memcpy(&word, at, 8);
            if (((word ^ still) & mask) != 0)
                break;
        }
        i = static_cast<size_t>(at - data) / unit;
    }
    feed.lines = last;
}

void feed_logic(sigrok_reading* r, const std::shared_ptr<sigrok::Logic>& logic) {
    logic_feed& feed = r->feed;
    const uint8_t* data = static_cast<const uint8_t*>(logic->data_pointer());
    size_t unit = logic->unit_size();
    if (unit == 0)
        return;
    size_t count = logic->data_length() / unit;
    if (feed.limit != 0) {
        uint64_t left = feed.limit - feed.samples;
        if (count >= left) {
            count = static_cast<size_t>(left);
            feed.full = true;
        }
    }
    size_t from = 0;
    if (feed.surveying) {
        from = survey_packet(r, data, unit, count);
        if (feed.stopped)
            return;
    }
    if (!feed.surveying) {
        if (beyond_width(r, unit)) {
            feed.full = true;
            feed.samples += from;
            return;
        }
        // Named within this packet: the lines' state as the last sample surveyed has it.
        if (from != 0)
            feed.lines = lines_of(feed.layout, feed.previous.data());
        scan_lines(r, data, unit, from, count);
    }
    feed.samples += count;
    if (r->progress != nullptr)
        r->progress->samples.store(feed.samples);
}

void on_packet(sigrok_reading* r, const std::shared_ptr<sigrok::Device>& device,
               const std::shared_ptr<sigrok::Packet>& packet) {
    logic_feed& feed = r->feed;
    if (feed.refused || feed.full)
        return;
    const sigrok::PacketType* type = packet->type();
    if (type == sigrok::PacketType::META) {
        auto meta = std::dynamic_pointer_cast<sigrok::Meta>(packet->payload());
        for (const auto& [key, value] : meta->config())
            if (key == sigrok::ConfigKey::SAMPLERATE)
                feed.samplerate = samplerate_of(value);
    } else if (type == sigrok::PacketType::LOGIC) {
        if (!feed.begun) {
            feed.begun = true;
            if (!feed_begin(r, device)) {
                // A live capture has nothing more to wait for.
                feed.refused = true;
                feed.full = true;
                return;
            }
            if (feed.stopped)
                return;
        }
        feed_logic(r, std::dynamic_pointer_cast<sigrok::Logic>(packet->payload()));
        if (!feed.refused && !feed.stopped)
            r->sink->delivered();
    }
}

void listen(sigrok_reading* r, const std::shared_ptr<sigrok::Session>& session) {
    session->add_datafeed_callback(
        [r](std::shared_ptr<sigrok::Device> device, std::shared_ptr<sigrok::Packet> packet) {
            on_packet(r, device, packet);
        });
}

// Ends a capture the sink follows, after its last sample (also when a fault cut it short).
void end_feed(sigrok_reading* r) {
    if (r->feed.begun && !r->feed.refused && !r->feed.stopped)
        r->sink->end(r->feed.samples == 0 ? 0 : r->feed.samples - 1, {});
}

// Ends the capture at the end of its input. Returns false when it held no samples at all.
bool feed_end(sigrok_reading* r, const char* path, std::string* error) {
    if (!r->feed.begun) {
        *error = std::string(path) + ": no samples" + r->complaint_note();
        return false;
    }
    end_feed(r);
    if (!r->fault.empty()) {
        *error = std::string(path) + ": " + r->fault;
        return false;
    }
    return true;
}

// A fault of libsigrok's after what it delivered: the capture ends there.
bool end_at_fault(sigrok_reading* r, const std::string& name, const std::exception& fault,
                  std::string* error) {
    end_feed(r);
    *error = name + ": libsigrok: " + fault.what() + r->complaint_note("");
    return false;
}

// libsigrokcxx's own parsing knows no 32-bit unsigned options (csv's start_line is one).
Glib::VariantBase option_value(const std::shared_ptr<sigrok::Option>& option,
                               const std::string& text) {
    Glib::VariantBase model = option->default_value();
    if (model.get_type_string() == "u") {
        size_t used = 0;
        unsigned long value = std::stoul(text, &used);
        if (used != text.size() || value > UINT32_MAX || text[0] == '-')
            throw std::invalid_argument(text);
        return Glib::Variant<guint32>::create(static_cast<guint32>(value));
    }
    return option->parse_string(text);
}

// A setting of the device, or else of its channel groups that take it (the demo driver's
// pattern belongs to its "Logic" group).
void set_on_device(const std::shared_ptr<sigrok::HardwareDevice>& device,
                   const sigrok::ConfigKey* key, const Glib::VariantBase& value) {
    try {
        device->config_set(key, value);
        return;
    } catch (const sigrok::Error&) {
        bool taken = false;
        for (const auto& [name, group] : device->channel_groups()) {
            try {
                group->config_set(key, value);
                taken = true;
            } catch (const sigrok::Error&) {
            }
        }
        if (!taken)
            throw;
    }
}

// `options` as libsigrok's values for `input_format`.
bool input_values(const std::shared_ptr<sigrok::InputFormat>& input_format,
                  const std::string& format, const std::vector<sigrok_option>& options,
                  std::map<std::string, Glib::VariantBase>* values, std::string* error) {
    auto known = input_format->options();
    for (const sigrok_option& option : options) {
        auto known_option = known.find(option.key);
        if (known_option == known.end()) {
            std::string names;
            for (const auto& [name, unused] : known)
                names += (names.empty() ? "" : ", ") + name;
            *error = "input format " + format + " has no option \"" + option.key +
                     "\" (it has: " + names + ")";
            return false;
        }
        try {
            (*values)[option.key] = option_value(known_option->second, option.value);
        } catch (const std::exception&) {
            *error = "input format " + format + ": option " + option.key + " does not take \"" +
                     option.value + "\"";
            return false;
        }
    }
    return true;
}

// A last line without its line end that holds a whole row of `layout`'s columns.
bool whole_row(const char* text, size_t length, const csv_layout& layout) {
    std::string_view line(text, length);
    size_t separators = 0;
    for (size_t at = line.find(layout.separator); at != std::string_view::npos;
         at = line.find(layout.separator, at + layout.separator.size()))
        ++separators;
    return layout.columns != 0 && separators + 1 == layout.columns;
}

// Of the first `length` bytes of `chunk`, those up to the last line end; all of a full chunk
// that holds none (a line longer than the buffer: libsigrok will say so).
size_t whole_lines(const std::vector<char>& chunk, size_t length) {
    size_t send = length;
    while (send > 0 && chunk[send - 1] != '\n')
        --send;
    return send == 0 && length == chunk.size() - 1 ? length : send;
}

// The input's device into the session, once it exists: when the input has seen enough to know
// its channels. False while it does not.
bool add_device(const std::shared_ptr<sigrok::Input>& input,
                const std::shared_ptr<sigrok::Session>& session) {
    try {
        session->add_device(input->device());
        return true;
    } catch (const sigrok::Error&) {
        return false;
    }
}

// Sends the file to the input, its device to the session as soon as it exists. Text (a CSV
// `row` given) goes in whole lines: libsigrok's CSV input drops all it holds at a cut last
// line, so a truncated file is decoded up to its last whole line and the cut reported; a last
// row that merely lacks its line end is given one. Sending stops, with nothing more read, once
// the sink has stopped the reading (`*stopped`). Returns false with the reason for a read
// error or a cut line.
bool send_file(const char* path, std::FILE* file, const csv_layout* row,
               const std::shared_ptr<sigrok::Input>& input,
               const std::shared_ptr<sigrok::Session>& session, const bool* stopped, bool* added,
               std::string* error) {
    std::vector<char> chunk((1 << 20) + 1); // room for a last line end
    size_t kept = 0; // bytes after the last line end, sent with the next chunk
    uint64_t lines = 0;
    for (;;) {
        size_t got = std::fread(chunk.data() + kept, 1, chunk.size() - 1 - kept, file);
        if (got == 0)
            break;
        size_t length = kept + got;
        size_t send = length;
        if (row != nullptr) {
            send = whole_lines(chunk, length);
            lines += static_cast<uint64_t>(
                std::count(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(send), '\n'));
        }
        if (send > 0)
            input->send(chunk.data(), send);
        kept = length - send;
        std::memmove(chunk.data(), chunk.data() + send, kept);
        if (!*added)
            *added = add_device(input, session);
        if (*stopped)
            return true;
    }
    if (std::ferror(file)) {
        *error = std::string(path) + ": " + std::strerror(errno);
        input->end();
        return false;
    }
    bool cut = kept > 0 && !(row != nullptr && whole_row(chunk.data(), kept, *row));
    if (kept > 0 && !cut) {
        chunk[kept] = '\n';
        input->send(chunk.data(), kept + 1);
    }
    input->end();
    if (cut && !*stopped) {
        *error = std::string(path) + ":" + std::to_string(lines + 1) +
                 ": the file ends in the middle of this line";
        return false;
    }
    return true;
}

// The file through `input_format` into the reading's sink.
bool read_input(sigrok_reading* r, const char* path, std::FILE* file, const csv_layout* row,
                const std::shared_ptr<sigrok::InputFormat>& input_format,
                const std::map<std::string, Glib::VariantBase>& values, std::string* error) {
    std::shared_ptr<sigrok::Session> session;
    bool sent = false;
    try {
        auto input = input_format->create_input(values);
        session = r->context->create_session();
        listen(r, session);
        bool added = false;
        sent = send_file(path, file, row, input, session, &r->feed.stopped, &added, error);
        if (!added && !r->feed.begun)
            add_device(input, session);
    } catch (const std::exception& fault) {
        if (session)
            session->remove_devices();
        return end_at_fault(r, path, fault, error);
    }
    // The session and the input's device hold each other until the device is removed.
    session->remove_devices();
    if (!sent) {
        end_feed(r);
        return false;
    }
    return feed_end(r, path, error);
}

} // namespace

bool sigrok_session_read(const char* path, capture_sink* sink, std::string* error) {
    if (!session_check(path, path, error))
        return false;
    sigrok_reading r(sink);
    try {
        std::shared_ptr<sigrok::Session> session;
        try {
            session = r.context->load_session(path);
        } catch (const std::exception& fault) {
            *error = std::string(path) +
                     ": libsigrok cannot read it as a sigrok session (.sr): " + fault.what() +
                     r.complaint_note("");
            return false;
        }
        listen(&r, session);
        r.session = session.get();
        session->start();
        session->run();
        r.session = nullptr;
    } catch (const std::exception& fault) {
        return end_at_fault(&r, path, fault, error);
    }
    return feed_end(&r, path, error);
}

bool sigrok_session_input_read(capture_input* input, capture_sink* sink, std::string* error) {
    capture_input_rewind(input, true);
    if (capture_input_is_regular(*input) && input->owned)
        return sigrok_session_read(input->name.c_str(), sink, error);
    std::FILE* copy = std::tmpfile();
    if (copy == nullptr) {
        *error = "cannot make a temporary file for " + input->name + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> chunk(1 << 16);
    size_t got = 0;
    bool copied = true;
    while (copied && (got = std::fread(chunk.data(), 1, chunk.size(), input->file)) > 0)
        copied = std::fwrite(chunk.data(), 1, got, copy) == got;
    copied = copied && std::ferror(input->file) == 0 && std::fflush(copy) == 0;
    if (!copied) {
        *error = input->name + ": " + std::strerror(errno);
        std::fclose(copy);
        return false;
    }
    std::string name = "/proc/self/fd/" + std::to_string(fileno(copy));
    bool ok = sigrok_session_read(name.c_str(), sink, error);
    std::fclose(copy);
    // Messages name the input, not the copy.
    if (!ok && error->compare(0, name.size(), name) == 0)
        error->replace(0, name.size(), input->name);
    return ok;
}

bool sigrok_input_read(capture_input* input, const std::string& format,
                       const std::vector<sigrok_option>& options, capture_sink* sink,
                       std::string* error) {
    const char* path = input->name.c_str();
    sigrok_reading r(sink);
    auto formats = r.context->input_formats();
    auto found = formats.find(format);
    if (found == formats.end()) {
        *error = std::string(path) + ": libsigrok has no input format \"" + format + "\"";
        return false;
    }
    std::FILE* file = input->file;
    std::vector<sigrok_option> all_options = options;
    csv_layout layout{};
    bool csv = format == "csv";
    if (csv && !csv_layout_read(file, options, &layout, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    all_options.insert(all_options.end(), layout.options.begin(), layout.options.end());
    r.renamed = layout.names;
    // What the layout looked at is read again, and nothing more is kept.
    capture_input_rewind(input, true);
    std::map<std::string, Glib::VariantBase> values;
    return input_values(found->second, format, all_options, &values, error) &&
           read_input(&r, path, file, csv ? &layout : nullptr, found->second, values, error);
}

namespace {

// The live settings: those the driver's scan takes, and those for the device it finds.
struct live_settings {
    std::map<const sigrok::ConfigKey*, Glib::VariantBase> scan;
    std::vector<std::pair<const sigrok::ConfigKey*, Glib::VariantBase>> device;
};

bool settings_of(const sigrok_live& live, const std::shared_ptr<sigrok::Driver>& driver,
                 const std::string& name, live_settings* settings, std::string* error) {
    auto scan_keys = driver->scan_options();
    for (const sigrok_option& option : live.options) {
        const sigrok::ConfigKey* key = nullptr;
        try {
            key = sigrok::ConfigKey::get_by_identifier(option.key);
        } catch (const std::exception&) {
        }
        if (key == nullptr) {
            *error = name + ": libsigrok has no setting \"" + option.key + "\"";
            return false;
        }
        Glib::VariantBase value;
        try {
            value = key->parse_string(option.value);
        } catch (const std::exception&) {
            *error = name + ": setting " + option.key + " does not take \"" + option.value + "\"";
            return false;
        }
        if (scan_keys.count(key) != 0)
            settings->scan[key] = value;
        else
            settings->device.push_back({key, value});
    }
    return true;
}

// The first device the driver finds, opened and set up. Null with the reason when there is
// none or it refuses a setting.
std::shared_ptr<sigrok::HardwareDevice> open_device(const sigrok_reading& r,
                                                    const sigrok_live& live,
                                                    const std::shared_ptr<sigrok::Driver>& driver,
                                                    const live_settings& settings,
                                                    const std::string& name, std::string* error) {
    auto devices = driver->scan(settings.scan);
    if (devices.empty()) {
        *error = name + ": no device found" + r.complaint_note();
        return nullptr;
    }
    std::shared_ptr<sigrok::HardwareDevice> device = devices.front();
    device->open();
    try {
        for (const auto& [key, value] : settings.device)
            set_on_device(device, key, value);
        if (live.samplerate != 0)
            device->config_set(sigrok::ConfigKey::SAMPLERATE,
                               Glib::Variant<guint64>::create(live.samplerate));
    } catch (const std::exception& fault) {
        device->close();
        *error = name + ": the device refuses a setting: " + fault.what() + r.complaint_note("");
        return nullptr;
    }
    // Analog channels (the demo device has some) would only cost time.
    for (const std::shared_ptr<sigrok::Channel>& channel : device->channels())
        if (channel->type() != sigrok::ChannelType::LOGIC)
            channel->set_enabled(false);
    return device;
}

} // namespace

bool sigrok_live_read(const sigrok_live& live, capture_sink* sink, std::string* error) {
    sigrok_reading r(sink);
    r.feed.limit = live.limit_samples;
    r.progress = live.progress;
    std::string name = "driver " + live.driver;
    auto drivers = r.context->drivers();
    auto found = drivers.find(live.driver);
    if (found == drivers.end()) {
        *error = name + ": libsigrok has no such driver";
        return false;
    }
    live_settings settings;
    if (!settings_of(live, found->second, name, &settings, error))
        return false;
    try {
        std::shared_ptr<sigrok::HardwareDevice> device =
            open_device(r, live, found->second, settings, name, error);
        if (!device)
            return false;
        std::shared_ptr<sigrok::Session> session = r.context->create_session();
        session->add_device(device);
        listen(&r, session);
        session->start();
        if (live.progress != nullptr)
            live.progress->started.store(true);
        run_watched([&session] { session->run(); }, [&session] { session->stop(); },
                    {live.limit_ms, live.stop, &r.feed.full});
        device->close();
    } catch (const std::exception& fault) {
        return end_at_fault(&r, name, fault, error);
    }
    return feed_end(&r, name.c_str(), error);
}
