#include "port_trace.h"

#include "guest_files.h"

#include <cstdio>

unsigned marker_step(unsigned value) {
    unsigned high = value & 0xf0;
    if (high != marker_0x378 && high != marker_0x278)
        return 0;
    return value & 0x0f;
}

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The lower-case hexadecimal number at the start of text, and how many characters it took (0
// when there is none).
size_t hex_prefix(std::string_view text, unsigned& value) {
    size_t n = 0;
    value = 0;
    while (n < text.size() && is_hex_digit(text[n])) {
        char c = text[n++];
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return n;
}

// "addr 0xOFFSET val 0xVALUE" at the start of text.
std::optional<register_write> write_at(std::string_view text) {
    constexpr std::string_view addr = "addr 0x", val = " val 0x";
    if (!text.starts_with(addr))
        return std::nullopt;
    register_write w{};
    size_t n = hex_prefix(text.substr(addr.size()), w.offset);
    text.remove_prefix(addr.size() + n);
    if (n == 0 || !text.starts_with(val) || hex_prefix(text.substr(val.size()), w.value) == 0)
        return std::nullopt;
    return w;
}

} // namespace

std::optional<register_write> parse_write(std::string_view line) {
    constexpr std::string_view event = "parallel_ioport_write ";
    size_t start = line.find(event);
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(start + event.size());
    // The last such field of the line is the one, should the event's text hold two.
    for (size_t at = rest.rfind("addr 0x"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : rest.rfind("addr 0x", at - 1)) {
        if (std::optional<register_write> w = write_at(rest.substr(at)))
            return w;
    }
    return std::nullopt;
}

std::vector<unsigned> step_writes(const std::vector<std::string>& trace_lines, unsigned step) {
    std::vector<unsigned> writes;
    unsigned current = 0;
    for (const std::string& line : trace_lines) {
        std::optional<register_write> w = parse_write(line);
        if (!w || w->offset != 0)
            continue;
        if (marker_step(w->value) != 0)
            current = marker_step(w->value);
        else if (current == step)
            writes.push_back(w->value);
    }
    return writes;
}

std::vector<register_write> step_register_writes(const std::vector<std::string>& trace_lines,
                                                 unsigned step) {
    std::vector<register_write> writes;
    unsigned current = 0;
    for (const std::string& line : trace_lines) {
        std::optional<register_write> w = parse_write(line);
        if (!w)
            continue;
        if (w->offset == 0 && marker_step(w->value) != 0)
            current = marker_step(w->value);
        else if (current == step)
            writes.push_back(*w);
    }
    return writes;
}

std::vector<std::string> step_trace(const std::vector<std::string>& trace_lines, unsigned step) {
    std::vector<std::string> lines;
    unsigned current = 0;
    for (const std::string& line : trace_lines) {
        std::optional<register_write> w = parse_write(line);
        bool data_write = w && w->offset == 0;
        if (data_write && marker_step(w->value) != 0)
            current = marker_step(w->value);
        else if (current == step && (!lines.empty() || data_write))
            lines.push_back(line);
    }
    return lines;
}

std::vector<unsigned> line_changes(std::string_view out) {
    constexpr size_t shortest_run = 100;
    std::vector<unsigned> changes;
    size_t i = 0;
    while (i < out.size()) {
        size_t pairs = 0;
        while (i + 2 * pairs + 1 < out.size() && out[i + 2 * pairs] >= '0' &&
               out[i + 2 * pairs] <= '7' && out[i + 2 * pairs + 1] == ' ')
            ++pairs;
        if (pairs < shortest_run) {
            ++i;
            continue;
        }
        for (size_t k = 0; k < pairs; ++k)
            changes.push_back(static_cast<unsigned>(out[i + 2 * k] - '0'));
        i += 2 * pairs;
    }
    return changes;
}

std::vector<unsigned> access_log_writes(std::string_view log, unsigned base) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "out 0x%04x ", base);
    std::vector<unsigned> values;
    for (std::string_view line : text_lines(log)) {
        if (!line.starts_with(prefix))
            continue;
        std::string field(line.substr(std::string_view(prefix).size()));
        values.push_back(
            static_cast<unsigned>(std::stoul(field.substr(0, field.find(' ')), nullptr, 16)));
    }
    return values;
}
