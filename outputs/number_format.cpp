#include "number_format.h"

#include <bit>

namespace {

constexpr format_pairs make_hex_pairs() {
    const char digits[] = "0123456789abcdef";
    format_pairs table{};
    for (int i = 0; i < 256; ++i) {
        table.text[2 * i] = digits[i >> 4];
        table.text[2 * i + 1] = digits[i & 0xF];
    }
    return table;
}

constexpr format_pairs make_decimal_pairs() {
    format_pairs table{};
    for (int i = 0; i < 100; ++i) {
        table.text[2 * i] = static_cast<char>('0' + i / 10);
        table.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}

// "00" to "99": two digits per division.
constexpr format_pairs decimal_pairs = make_decimal_pairs();

struct powers_of_ten {
    uint64_t of[20];
};
constexpr powers_of_ten make_powers() {
    powers_of_ten table{};
    uint64_t power = 1;
    for (uint64_t& entry : table.of) {
        entry = power;
        power *= 10;
    }
    return table;
}
constexpr powers_of_ten powers = make_powers();

// From the bit width: 1233 / 4096 is just above log10(2), so the estimate is the count or one
// short of it, which one comparison settles.
int decimal_digits(uint64_t value) {
    value |= 1;
    int estimate = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
    return estimate + (value >= powers.of[estimate] ? 1 : 0);
}

char* put_pair(char* at, unsigned pair) {
    std::memcpy(at - 2, decimal_pairs.text + 2 * pair, 2);
    return at - 2;
}

} // namespace

extern const format_pairs format_hex = make_hex_pairs();

char* format_decimal(char* out, uint64_t value) {
    // Written from the right, two digits at a time; in 32 bits once the value fits.
    char* end = out + decimal_digits(value);
    char* at = end;
    while (value > UINT32_MAX) {
        at = put_pair(at, static_cast<unsigned>(value % 100));
        value /= 100;
    }
    auto small = static_cast<uint32_t>(value);
    while (small >= 100) {
        at = put_pair(at, small % 100);
        small /= 100;
    }
    if (small >= 10)
        put_pair(at, small);
    else
        at[-1] = static_cast<char>('0' + small);
    return end;
}
