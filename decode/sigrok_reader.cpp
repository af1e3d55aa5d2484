#include "sigrok_reader.h"

#include "capture.h"

#include <libsigrokcxx/libsigrokcxx.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// libsigrok's own account of a failure: its last error or warning, for the message.
std::string last_complaint;

std::shared_ptr<sigrok::Context> context() {
    static std::shared_ptr<sigrok::Context> shared;
    if (!shared) {
        shared = sigrok::Context::create();
        shared->set_log_level(sigrok::LogLevel::WARN);
        shared->set_log_callback([](const sigrok::LogLevel* level, std::string message) {
            if (level == sigrok::LogLevel::ERR || last_complaint.empty())
                last_complaint = message;
        });
    }
    return shared;
}

// Follows the logic packets of one capture: finds the three channels when the first samples
// arrive, then reports each change of their state.
struct logic_feed {
    bool begun;
    bool refused; // the decoder cannot follow the capture: ignore the rest
    uint64_t samplerate;
    uint64_t samples;
    uint8_t lines;
    // Where each line's channel sits in a sample: byte and bit mask, in the order DI, CL, CE.
    unsigned byte[3];
    uint8_t mask[3];
    // When all three share one byte, that byte's value gives the lines directly.
    bool one_byte;
    uint8_t by_byte[256];
};

logic_feed feed;

void feed_reset() {
    feed = {};
}

bool feed_begin(const std::shared_ptr<sigrok::Device>& device) {
    capture_header header;
    for (const std::shared_ptr<sigrok::Channel>& channel : device->channels()) {
        if (channel->type() != sigrok::ChannelType::LOGIC)
            continue;
        unsigned index = channel->index();
        if (header.channels.size() <= index)
            header.channels.resize(index + 1);
        header.channels[index] = channel->name();
    }
    if (feed.samplerate == 0) {
        try {
            auto rate = device->config_get(sigrok::ConfigKey::SAMPLERATE);
            feed.samplerate = Glib::VariantBase::cast_dynamic<Glib::Variant<guint64>>(rate).get();
        } catch (const std::exception&) {
            // No rate known: positions stay sample numbers without time.
        }
    }
    header.unit = capture_unit::samples;
    header.period_num = feed.samplerate != 0 ? 1 : 0;
    header.period_den = feed.samplerate != 0 ? feed.samplerate : 1;
    header.wired = false;
    header.wiring = {};
    capture_lines wanted = {};
    if (!capture_begin(header, &wanted))
        return false;
    const uint32_t channels[3] = {wanted.di, wanted.cl, wanted.ce};
    for (int line = 0; line < 3; ++line) {
        feed.byte[line] = channels[line] / 8;
        feed.mask[line] = static_cast<uint8_t>(1u << (channels[line] % 8));
    }
    feed.one_byte = feed.byte[0] == feed.byte[1] && feed.byte[1] == feed.byte[2];
    for (unsigned value = 0; value < 256; ++value) {
        uint8_t lines = 0;
        for (int line = 0; line < 3; ++line)
            if ((value & feed.mask[line]) != 0)
                lines |= static_cast<uint8_t>(1u << line);
        feed.by_byte[value] = lines;
    }
    return true;
}

void feed_logic(const std::shared_ptr<sigrok::Logic>& logic) {
    const uint8_t* data = static_cast<const uint8_t*>(logic->data_pointer());
    size_t unit = logic->unit_size();
    if (unit == 0)
        return;
    size_t count = logic->data_length() / unit;
    // A channel beyond the sample's width reads as low.
    bool fits = true;
    for (int line = 0; line < 3; ++line)
        fits = fits && feed.byte[line] < unit;
    uint64_t position = feed.samples;
    uint8_t last = feed.lines;
    bool first = position == 0;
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

void on_packet(std::shared_ptr<sigrok::Device> device, std::shared_ptr<sigrok::Packet> packet) {
    if (feed.refused)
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

} // namespace

bool sigrok_session_read(const char* path, std::string* error) {
    feed_reset();
    last_complaint.clear();
    try {
        auto session = context()->load_session(path);
        session->add_datafeed_callback(on_packet);
        session->start();
        session->run();
    } catch (const std::exception& fault) {
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        *error = complaint(path, fault);
        return false;
    }
    return feed_end(path, error);
}

bool sigrok_has_input_format(const std::string& format) {
    return context()->input_formats().count(format) != 0;
}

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
    std::map<std::string, Glib::VariantBase> values;
    auto known = input_format->options();
    for (const sigrok_option& option : options) {
        auto spec = known.find(option.key);
        if (spec == known.end()) {
            std::string names;
            for (const auto& [name, unused] : known)
                names += (names.empty() ? "" : ", ") + name;
            *error = "input format " + format + " has no option \"" + option.key +
                     "\" (it has: " + names + ")";
            return false;
        }
        try {
            values[option.key] = spec->second->parse_string(option.value);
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
    try {
        auto input = input_format->create_input(values);
        auto session = context()->create_session();
        session->add_datafeed_callback(on_packet);
        bool added = false;
        std::vector<char> chunk(1 << 20);
        for (;;) {
            size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
            if (got == 0)
                break;
            input->send(chunk.data(), got);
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
        if (!added && !feed.begun) {
            try {
                session->add_device(input->device());
            } catch (const sigrok::Error&) {
            }
        }
    } catch (const std::exception& fault) {
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        *error = complaint(path, fault);
        std::fclose(file);
        return false;
    }
    std::fclose(file);
    if (!ok) {
        if (feed.begun && !feed.refused)
            capture_end(feed.samples == 0 ? 0 : feed.samples - 1, 0);
        return false;
    }
    return feed_end(path, error);
}
