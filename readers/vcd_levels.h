// What a VCD value's characters stand for.
#pragma once

#include <cstdint>

namespace vcd {

// A value character: 1, 0, or unknown; `invalid` for anything else.
enum class level : uint8_t { low, high, unknown, invalid };

struct level_table {
    level of[256];
    constexpr level_table() : of() {
        for (level& l : of)
            l = level::invalid;
        for (unsigned char c : {'1', 'h', 'H'})
            of[c] = level::high;
        for (unsigned char c : {'0', 'l', 'L'})
            of[c] = level::low;
        for (unsigned char c : {'x', 'X', 'z', 'Z', 'u', 'U', 'w', 'W', '-'})
            of[c] = level::unknown;
    }
};
constexpr level_table levels;

inline level level_of(char c) {
    return levels.of[static_cast<unsigned char>(c)];
}

} // namespace vcd
