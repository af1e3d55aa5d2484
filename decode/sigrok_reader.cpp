/*
 * Feeds captures into the decoder through libsigrok: a saved session, a file in one of its input
 * formats, or a live device. Each of the three reading functions clears the shared `feed`,
 * registers on_packet as the session's data callback and lets libsigrok deliver packets. The first
 * logic packet opens the capture with capture_begin, which says which channels to follow; after
 * that only changes of the three lines go on, through capture_change. The state lives in file-wide
 * variables, so one read must finish before the next begins. A capture that was begun and not
 * refused is closed with capture_end, also when the read fails midway.
 */
#include "sigrok_reader.h"

#include "capture.h"

#include <libsigrokcxx/libsigrokcxx.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// libsigrok's own account of a failure: its last error or warning, for the message.
std::string last_complaint;

// The context is created on first use and kept for later calls, so the log callback is installed
// once and serves each read.
std::shared_ptr<sigrok::Context> context() {
    static std::shared_ptr<sigrok::Context> shared;
    if (!shared) {
        shared = sigrok::Context::create();
        shared->set_log_level(sigrok::LogLevel::WARN);
        shared->set_log_callback([](const sigrok::LogLevel* level, std::string message) {
            // An error replaces whatever is held, while a warning is kept only when nothing is
            // held yet. After warning A, warning B and error C, the text is C; without C it would
            // be A. The reading functions clear it first, so that a message does not quote an
            // earlier read.
            if (level == sigrok::LogLevel::ERR || last_complaint.empty())
                last_complaint = message;
        });
    }
    return shared;
}

// Follows the logic packets of one capture: finds the three channels when the first samples
// arrive, then reports each change of their state.
struct logic_feed {
    // Set at the first logic packet, even if the decoder then refuses the capture. An open capture
    // is therefore `begun && !refused`, the test made before capture_end on the failure paths.
    bool begun;
    uint64_t limit; // samples to take, 0 for all
    bool full;      // the limit is reached
    bool refused;   // the decoder cannot follow the capture: ignore the rest
    // In hertz; 0 while unknown. It comes from a META packet, or else from the device when the
    // capture begins.
    uint64_t samplerate;
    // Samples taken so far, which is also the position of the next packet's first sample.
    uint64_t samples;
    // The state after the last sample taken, as bit 0 DI, bit 1 CL, bit 2 CE. It is kept between
    // packets so that a change falling on a packet boundary is noticed.
    uint8_t lines;
    // Where each line's channel sits in a sample: byte and bit mask, in the order DI, CL, CE.
    unsigned byte[3];
    uint8_t mask[3];
    // When all three share one byte, that byte's value gives the lines directly.
    bool one_byte;
    // The line bits for each value of the shared byte, filled in by feed_begin.
    uint8_t by_byte[256];
};

logic_feed feed;
// Channel names to use in place of libsigrok's (see csv_preamble), by channel number.
std::vector<std::string> renamed;

// Clears the sample limit and the replacement names too, so a caller sets `feed.limit` or runs
// csv_preamble after this, not before.
void feed_reset() {
    feed = {};
    renamed.clear();
}

// Builds the header from the device's logic channels and the sample rate, lets capture_begin
// choose the three channels, and prepares the masks and the table that feed_logic needs. Returns
// false when capture_begin refuses.
bool feed_begin(const std::shared_ptr<sigrok::Device>& device) {
    capture_header header;
    for (const std::shared_ptr<sigrok::Channel>& channel : device->channels()) {
        if (channel->type() != sigrok::ChannelType::LOGIC)
            continue;
        unsigned index = channel->index();
        // Names are stored by channel number, not by order of appearance. Numbers that belong to
        // no logic channel keep an empty name, so a position in the list still equals the bit
        // number in a sample.
        if (header.channels.size() <= index)
            header.channels.resize(index + 1);
        header.channels[index] = channel->name();
    }
    // The names from the CSV comment are used only if there is exactly one for each channel;
    // otherwise they could land on the wrong channels.
    if (renamed.size() == header.channels.size())
        header.channels = renamed;
    // A rate already received in a META packet takes precedence; the device is asked only when
    // there was none.
    if (feed.samplerate == 0) {
        try {
            auto rate = device->config_get(sigrok::ConfigKey::SAMPLERATE);
            feed.samplerate = Glib::VariantBase::cast_dynamic<Glib::Variant<guint64>>(rate).get();
        } catch (const std::exception&) {
            // No rate known: positions stay sample numbers without time.
        }
    }
    header.unit = capture_unit::samples;
    // The sample period as a fraction of a second: 1/1000000 at 1 MHz. An unknown rate gives 0/1,
    // which keeps the denominator from being zero.
    header.period_num = feed.samplerate != 0 ? 1 : 0;
    header.period_den = feed.samplerate != 0 ? feed.samplerate : 1;
    header.wired = false;
    header.wiring = {};
    capture_lines wanted = {};
    if (!capture_begin(header, &wanted))
        return false;
    // The order DI, CL, CE fixes the bit numbers of the reported state: index 0 becomes bit 0, and
    // so on.
    const uint32_t channels[3] = {wanted.di, wanted.cl, wanted.ce};
    for (int line = 0; line < 3; ++line) {
        // Channel 10 sits in byte 1 with mask 0x04, since 10 / 8 is 1 and 10 % 8 is 2.
        feed.byte[line] = channels[line] / 8;
        feed.mask[line] = static_cast<uint8_t>(1u << (channels[line] % 8));
    }
    feed.one_byte = feed.byte[0] == feed.byte[1] && feed.byte[1] == feed.byte[2];
    // With DI on channel 3, CL on 5 and CE on 6, the value 0x48 has bits 3 and 6 set and maps to
    // 5, that is DI and CE high. The table is consulted only when all three lines share a byte.
    for (unsigned value = 0; value < 256; ++value) {
        uint8_t lines = 0;
        for (int line = 0; line < 3; ++line)
            if ((value & feed.mask[line]) != 0)
                lines |= static_cast<uint8_t>(1u << line);
        feed.by_byte[value] = lines;
    }
    return true;
}

// Goes through one packet's samples and reports the first sample of the capture and each later one
// whose line state differs from the one before it. Positions run on across packets.
void feed_logic(const std::shared_ptr<sigrok::Logic>& logic) {
    const uint8_t* data = static_cast<const uint8_t*>(logic->data_pointer());
    size_t unit = logic->unit_size();
    if (unit == 0)
        return;
    // A sample takes `unit` bytes; bytes left over at the end that do not fill a whole sample are
    // not read.
    size_t count = logic->data_length() / unit;
    if (feed.limit != 0) {
        // This cannot wrap: the count is cut to what is left, and on_packet drops packets once
        // `full` is set. With a limit of 1000, 900 samples taken and a packet of 256, 100 are used
        // and the feed is full. A packet that meets the limit exactly also sets it.
        uint64_t left = feed.limit - feed.samples;
        if (count >= left) {
            count = static_cast<size_t>(left);
            feed.full = true;
        }
    }
    // A channel beyond the sample's width reads as low.
    bool fits = true;
    for (int line = 0; line < 3; ++line)
        fits = fits && feed.byte[line] < unit;
    uint64_t position = feed.samples;
    uint8_t last = feed.lines;
    // The very first sample is reported whatever its state; without this, a capture starting with
    // all lines low would equal the zeroed `feed.lines` and its start would go unreported.
    bool first = position == 0;
    // The quick path costs one table lookup per sample. It needs all three lines in one byte that
    // lies within the sample, because it reads that byte without a further check.
    if (feed.one_byte && fits) {
        const uint8_t* at = data + feed.byte[0];
        for (size_t i = 0; i < count; ++i, at += unit) {
            uint8_t lines = feed.by_byte[*at];
            if (lines != last || first) {
                capture_change(position + i, lines);
                last = lines;
                first = false;
            }
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* sample = data + i * unit;
            uint8_t lines = 0;
            // The general path puts the state together line by line and checks each byte against
            // the sample's width, so a line outside it stays 0.
            for (int line = 0; line < 3; ++line)
                if (feed.byte[line] < unit && (sample[feed.byte[line]] & feed.mask[line]) != 0)
                    lines |= static_cast<uint8_t>(1u << line);
            if (lines != last || first) {
                capture_change(position + i, lines);
                last = lines;
                first = false;
            }
        }
    }
    feed.lines = last;
    feed.samples += count;
}

// Called by libsigrok for each packet of a session. A rate in a META packet counts only if it
// comes before the first logic packet, because the header is built then and not changed
// afterwards.
void on_packet(std::shared_ptr<sigrok::Device> device, std::shared_ptr<sigrok::Packet> packet) {
    if (feed.refused || feed.full)
        return;
    const sigrok::PacketType* type = packet->type();
    if (type == sigrok::PacketType::META) {
        auto meta = std::dynamic_pointer_cast<sigrok::Meta>(packet->payload());
        for (const auto& [key, value] : meta->config())
            if (key == sigrok::ConfigKey::SAMPLERATE)
                feed.samplerate =
                    Glib::VariantBase::cast_dynamic<Glib::Variant<guint64>>(value).get();
    } else if (type == sigrok::PacketType::LOGIC) {
        if (!feed.begun) {
            // Set before feed_begin is tried, so that a refusal is final and not tried again with
            // the next packet.
            feed.begun = true;
            if (!feed_begin(device)) {
                feed.refused = true;
                return;
            }
        }
        feed_logic(std::dynamic_pointer_cast<sigrok::Logic>(packet->payload()));
    }
}

// Ends the capture. Returns false when it held no samples at all.
bool feed_end(const char* path, std::string* error) {
    // A refusal is no reading error, so no message is written here. There is nothing to close
    // either, as capture_begin failed.
    if (feed.refused)
        return true;
    if (!feed.begun) {
        *error = std::string(path) + ": no samples" +
                 (last_complaint.empty() ? "" : " (libsigrok: " + last_complaint + ")");
        return false;
    }
    capture_end(feed.samples - 1, 0);
    return true;
}

std::string complaint(const char* path, const std::exception& error) {
    std::string message = std::string(path) + ": libsigrok: " + error.what();
    if (!last_complaint.empty())
        message += " (" + last_complaint + ")";
    return message;
}

// libsigrokcxx's own parsing knows no 32-bit unsigned options (csv's start_line is one).
Glib::VariantBase option_value(const std::shared_ptr<sigrok::Option>& option,
                               const std::string& text) {
    // The default value's type tells what the option expects; "u" is GLib's type string for an
    // unsigned 32-bit integer.
    Glib::VariantBase model = option->default_value();
    if (model.get_type_string() == "u") {
        size_t used = 0;
        unsigned long value = std::stoul(text, &used);
        // std::stoul stops at the first character that is no digit and accepts a minus sign by
        // wrapping the value. Comparing `used` with the length rejects "12x", and the last test
        // rejects "-1". Text without a number makes std::stoul itself throw.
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
    // The device is tried first. If it refuses, the value goes to every channel group, and one
    // that accepts is enough.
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
        // Rethrows the device's own refusal, not that of the last group tried.
        if (!taken)
            throw;
    }
}

} // namespace

// Reads a saved session, whose channels and rate come from the file itself. A file that cannot be
// loaded gets its own message, as nothing has been decoded by then.
bool sigrok_session_read(const char* path, std::string* error) {
    feed_reset();
    last_complaint.clear();
    try {
        std::shared_ptr<sigrok::Session> session;
        try {
            session = context()->load_session(path);
        } catch (const std::exception& fault) {
            *error = std::string(path) +
                     ": libsigrok cannot read it as a sigrok session (.sr): " + fault.what() +
                     (last_complaint.empty() ? "" : " (" + last_complaint + ")");
            return false;
        }
        // The callback must be in place before the session starts, or the first packets would be
        // missed. run() returns when the session has ended, so on_packet has seen the data by
        // then.
        session->add_datafeed_callback(on_packet);
        session->start();
        session->run();
    } catch (const std::exception& fault) {
        // What was decoded before the failure is closed at its last sample. Without samples the
        // end is 0, since subtracting 1 from an unsigned 0 would wrap.
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        *error = complaint(path, fault);
        return false;
    }
    return feed_end(path, error);
}

namespace {

// What libsigrok 0.5's CSV input cannot take from sigrok-cli's own CSV output:
//   ; CSV generated by libsigrok 0.5.2
//   ; Channels (3/3): CE, CL, DI
//   META samplerate: 1000000000
//   logic,logic,logic
// The META line is no comment to it, so it would be taken for the column captions: the data
// then start after it, and its rate is the sample rate unless one is given. With the default
// captions ("logic" in every column) the channels' names come from the Channels comment.
void csv_preamble(const char* path, std::vector<sigrok_option>* options) {
    // A file that cannot be opened is passed over silently here; sigrok_input_read opens it again
    // and reports the error.
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return;
    char line[4096];
    int number = 0;
    bool meta = false;
    std::vector<std::string> names;
    // The search covers the first 64 lines at most and ends sooner, at the first line that is
    // neither a comment nor the META line.
    while (number < 64 && std::fgets(line, sizeof line, file) != nullptr) {
        ++number;
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        static const char channels_tag[] = "; Channels (";
        if (text.rfind(channels_tag, 0) == 0 && text.find("): ") != std::string::npos) {
            std::string list = text.substr(text.find("): ") + 3);
            names.clear();
            size_t start = 0;
            // Splits at each comma and space: "CE, CL, DI" gives three names. The last one has no
            // separator after it, and substr then takes the rest of the text.
            while (start <= list.size()) {
                size_t comma = list.find(", ", start);
                names.push_back(
                    list.substr(start, comma == std::string::npos ? comma : comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 2;
            }
            continue;
        }
        if (!text.empty() && text[0] == ';')
            continue;
        static const char meta_tag[] = "META samplerate: ";
        if (!meta && text.rfind(meta_tag, 0) == 0) {
            meta = true;
            bool given_start = false;
            bool given_rate = false;
            for (const sigrok_option& option : *options) {
                given_start = given_start || option.key == "start_line";
                given_rate = given_rate || option.key == "samplerate";
            }
            // Lines count from 1, so a META line that is the third of the file gives start_line 4.
            // Options the user gave are left alone, each on its own.
            if (!given_start)
                options->push_back({"start_line", std::to_string(number + 1)});
            // The array's size includes the terminating zero, so one less is the tag's length and
            // the rest of the line is the rate, such as "1000000000".
            if (!given_rate)
                options->push_back({"samplerate", text.substr(sizeof meta_tag - 1)});
            continue;
        }
        // The captions line.
        bool generic = !text.empty();
        size_t start = 0;
        size_t columns = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            generic =
                generic &&
                text.substr(start, comma == std::string::npos ? comma : comma - start) == "logic";
            ++columns;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // Real captions are kept. The names replace them only below a META line, when each column
        // is called "logic" and there are as many columns as names. The assignment must come after
        // feed_reset, which would clear it.
        if (meta && generic && columns == names.size())
            renamed = names;
        break;
    }
    std::fclose(file);
}

} // namespace

bool sigrok_has_input_format(const std::string& format) {
    return context()->input_formats().count(format) != 0;
}

// Checks the options against those the format knows, then pushes the file through the input in
// chunks; on_packet receives the packets that result. Option faults are reported before any data
// is sent.
bool sigrok_input_read(const char* path, const std::string& format,
                       const std::vector<sigrok_option>& options, std::string* error) {
    feed_reset();
    last_complaint.clear();
    auto formats = context()->input_formats();
    auto found = formats.find(format);
    if (found == formats.end()) {
        *error = std::string(path) + ": libsigrok has no input format \"" + format + "\"";
        return false;
    }
    std::shared_ptr<sigrok::InputFormat> input_format = found->second;
    // Copied because csv_preamble may add options of its own, which then pass the same checks as
    // the user's.
    std::vector<sigrok_option> all_options = options;
    if (format == "csv")
        csv_preamble(path, &all_options);
    std::map<std::string, Glib::VariantBase> values;
    auto known = input_format->options();
    for (const sigrok_option& option : all_options) {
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
            // When a key is given twice, the later value replaces the earlier one.
            values[option.key] = option_value(known_option->second, option.value);
        } catch (const std::exception&) {
            *error = "input format " + format + ": option " + option.key + " does not take \"" +
                     option.value + "\"";
            return false;
        }
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    uint64_t lines = 0;
    std::shared_ptr<sigrok::Session> session;
    try {
        auto input = input_format->create_input(values);
        session = context()->create_session();
        session->add_datafeed_callback(on_packet);
        bool added = false;
        // Text goes in whole lines: libsigrok's CSV input drops all it holds at a cut last
        // line, so a truncated file is decoded up to its last whole line and the cut reported.
        bool by_lines = format == "csv";
        std::vector<char> chunk(1 << 20);
        size_t kept = 0; // bytes after the last line end, sent with the next chunk
        for (;;) {
            // New bytes go behind the kept part of a line, so that line is whole in the next
            // round.
            size_t got = std::fread(chunk.data() + kept, 1, chunk.size() - kept, file);
            if (got == 0)
                break;
            size_t length = kept + got;
            size_t send = length;
            if (by_lines) {
                // Goes back to the last line end: of "ab\ncd" three bytes are sent and two are
                // kept, and one line is counted.
                while (send > 0 && chunk[send - 1] != '\n')
                    --send;
                // This also keeps the loop going: if a full buffer were kept whole, the next fread
                // would have no room, return 0 and look like the end of the file.
                if (send == 0 && length == chunk.size())
                    send = length; // a line longer than the buffer: libsigrok will say so
                lines +=
                    static_cast<uint64_t>(std::count(chunk.begin(), chunk.begin() + send, '\n'));
            }
            if (send > 0)
                input->send(chunk.data(), send);
            kept = length - send;
            // The two ranges can overlap when much is kept, so memmove is needed rather than
            // memcpy.
            std::memmove(chunk.data(), chunk.data() + send, kept);
            // device() throws as long as the input is not ready, so the attempt is repeated after
            // each chunk until it succeeds.
            if (!added) {
                // The input's device exists once it has seen enough to know its channels.
                try {
                    session->add_device(input->device());
                    added = true;
                } catch (const sigrok::Error&) {
                }
            }
        }
        if (std::ferror(file)) {
            *error = std::string(path) + ": " + std::strerror(errno);
            ok = false;
        }
        input->end();
        if (ok && kept > 0) {
            *error = std::string(path) + ":" + std::to_string(lines + 1) +
                     ": the file ends in the middle of this line";
            ok = false;
        }
        // A last attempt once the input knows that no more data will come, for a file that ended
        // before the device could be had.
        if (!added && !feed.begun) {
            try {
                session->add_device(input->device());
            } catch (const sigrok::Error&) {
            }
        }
    } catch (const std::exception& fault) {
        // The fault may have come before the session was created.
        if (session)
            session->remove_devices();
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        *error = complaint(path, fault);
        std::fclose(file);
        return false;
    }
    // The session and the input's device hold each other until the device is removed.
    session->remove_devices();
    std::fclose(file);
    if (!ok) {
        // The message is already in `error`; the part that was decoded still gets its end, so its
        // transfers are not left open.
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        return false;
    }
    return feed_end(path, error);
}

// Captures from the first device the driver finds until the user stops it, or the duration or the
// sample count is reached. Settings are checked before the scan, so a mistyped one is reported
// without touching a device.
bool sigrok_live_read(const sigrok_live& live, std::string* error) {
    feed_reset();
    // Must follow feed_reset, which sets the limit to 0, meaning none.
    feed.limit = live.limit_samples;
    last_complaint.clear();
    std::string name = "driver " + live.driver;
    auto drivers = context()->drivers();
    auto found = drivers.find(live.driver);
    if (found == drivers.end()) {
        *error = name + ": libsigrok has no such driver";
        return false;
    }
    std::shared_ptr<sigrok::Driver> driver = found->second;
    std::map<const sigrok::ConfigKey*, Glib::VariantBase> scan_options;
    std::vector<std::pair<const sigrok::ConfigKey*, Glib::VariantBase>> device_options;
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
        // Keys the driver takes for its scan help to find the device; the others are kept in their
        // given order and applied once it is open.
        if (scan_keys.count(key) != 0)
            scan_options[key] = value;
        else
            device_options.push_back({key, value});
    }
    std::shared_ptr<sigrok::Session> session;
    bool ok = true;
    try {
        auto devices = driver->scan(scan_options);
        if (devices.empty()) {
            *error = name + ": no device found" +
                     (last_complaint.empty() ? "" : " (libsigrok: " + last_complaint + ")");
            return false;
        }
        std::shared_ptr<sigrok::HardwareDevice> device = devices.front();
        device->open();
        try {
            for (const auto& [key, value] : device_options)
                set_on_device(device, key, value);
            // Set after the other settings, so an explicit sample rate overrides one given among
            // the driver's options.
            if (live.samplerate != 0)
                device->config_set(sigrok::ConfigKey::SAMPLERATE,
                                   Glib::Variant<guint64>::create(live.samplerate));
        } catch (const std::exception& fault) {
            // No session exists yet at this point, so closing the device is all there is to undo.
            device->close();
            *error = name + ": the device refuses a setting: " + fault.what() +
                     (last_complaint.empty() ? "" : " (" + last_complaint + ")");
            return false;
        }
        // Analog channels (the demo device has some) would only cost time.
        for (const std::shared_ptr<sigrok::Channel>& channel : device->channels())
            if (channel->type() != sigrok::ChannelType::LOGIC)
                channel->set_enabled(false);
        session = context()->create_session();
        session->add_device(device);
        session->add_datafeed_callback(on_packet);
        session->start();
        // Stops the session on the user's request, at the duration, or at the sample count,
        // also when no data comes.
        std::atomic<bool> running{true};
        // run() holds this thread until the session ends, so the limits are watched from a second
        // one, which looks every 5 ms. The time is counted from the session's start, and a
        // duration of 0 is never due.
        std::thread watcher([&] {
            auto start = std::chrono::steady_clock::now();
            while (running.load()) {
                bool due = live.limit_ms != 0 && std::chrono::steady_clock::now() - start >=
                                                     std::chrono::milliseconds(live.limit_ms);
                if (*live.stop != 0 || due || feed.full) {
                    session->stop();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        session->run();
        // When the session ends by itself, this is what lets the watcher leave its loop; otherwise
        // join would wait for a limit or the user.
        running.store(false);
        watcher.join();
        device->close();
    } catch (const std::exception& fault) {
        *error = name + ": libsigrok: " + fault.what() +
                 (last_complaint.empty() ? "" : " (" + last_complaint + ")");
        ok = false;
    }
    if (!ok) {
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        return false;
    }
    return feed_end(name.c_str(), error);
}
