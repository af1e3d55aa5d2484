#include "guest_files.h"

#include <cstdint>

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

namespace {

// The value of a base64 digit, 64 for the padding '=', -1 for anything else.
int digit_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 64;
    return -1;
}

} // namespace

bool base64_decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    uint32_t group = 0;
    int digits = 0;  // of the group under way
    int padding = 0; // '=' seen so far: nothing but padding may follow one
    for (char c : text) {
        int value = digit_value(c);
        if (value < 0)
            continue;
        if (value == 64) {
            ++padding;
            value = 0;
        } else if (padding > 0) {
            return false;
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (++digits < 4)
            continue;
        // Two '=' at most, and only at the end of a group.
        if (padding > 2)
            return false;
        const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                                 static_cast<char>(group)};
        bytes.append(decoded, static_cast<size_t>(3 - padding));
        group = 0;
        digits = 0;
        if (padding > 0)
            padding = 3; // the text is complete: a further digit, or '=', is a fault
    }
    return digits == 0;
}

guest_files parse_guest_files(std::string_view serial_output) {
    guest_files result;
    bool in_file = false;
    std::string name, chunks;
    for (std::string_view line : text_lines(serial_output)) {
        if (line.starts_with("@file ")) {
            name = line.substr(6);
            chunks.clear();
            in_file = true;
        } else if (line == "@end" && in_file) {
            std::string bytes;
            if (base64_decode(chunks, bytes))
                result.files[name] = bytes;
            else
                result.damaged.push_back(name);
            in_file = false;
        } else if (in_file) {
            chunks += line;
        }
    }
    return result;
}
