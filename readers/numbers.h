// Plain unsigned numbers in options and captures.
#pragma once

#include <cstdint>
#include <string_view>

// `text` is one to `max_digits` decimal digits and nothing else (at most 19, which always fit).
bool parse_decimal(std::string_view text, uint64_t* value, size_t max_digits = 19);

// `text` is "0x" and one to four hexadecimal digits (either case), as port traces write
// addresses and values.
bool parse_hex16(std::string_view text, uint16_t* value);
