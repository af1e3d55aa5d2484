// Plain unsigned numbers in options and captures.
#pragma once

#include <cstdint>
#include <string_view>

// `text` is one to `max_digits` decimal digits and nothing else (at most 19, which always fit).
// Inline: the CSV reader reads a row's time field with it.
inline bool parse_decimal(std::string_view text, uint64_t* value, size_t max_digits = 19) {
    if (text.empty() || text.size() > max_digits)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

// `text` is "0x" and one to four hexadecimal digits (either case), as port traces write
// addresses and values.
bool parse_hex16(std::string_view text, uint16_t* value);
