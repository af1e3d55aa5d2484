// The rows sigrok writes a sample each ("0,1,1\n": one digit a channel, a one-byte separator),
// checked and compared a machine word at a time.
//
// Such rows all have one length, and within it every byte is fixed but for the lowest bit of
// each digit ('0' or '1'). A row is read as words: a word XORed with the row of all zeros must
// leave no bit outside the digits' lowest ones, and what it leaves are the row's levels, which
// a row equal to the one before shows by comparing words. Whatever is not such a row (a comment,
// another digit, a field too many, a line end elsewhere) is the CSV reader's to read field by
// field, and to refuse with its line and column.
#pragma once

#include "decode/capture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A row's bytes are read as whole words, so the bytes after the last row in a buffer must be
// there to read (what they hold is never looked at): a buffer holds this many more.
constexpr size_t csv_plain_slack = 8;

struct csv_plain_rows {
    size_t size;  // a row's bytes, its line end included
    size_t words; // of 8 bytes, the last one part of a row's
    // By word: the row of all zeros, its fixed bits (within the row), the digits' lowest bits.
    std::vector<uint64_t> zeros;
    std::vector<uint64_t> fixed;
    std::vector<uint64_t> digits;
    // Where each chip line's digit bit is: its word and bit.
    struct line_bit {
        uint32_t word;
        uint32_t bit;
        uint8_t line;
    } lines[3];
};

// The rows of `columns` digits with `separator` between them and the line end "\n" (or "\r\n"
// when `cr`), the chip lines in the columns `line_of_column` gives.
csv_plain_rows csv_plain_rows_make(size_t columns, char separator, bool cr,
                                   const std::vector<uint8_t>& line_of_column);

inline uint64_t csv_plain_word(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word; // little-endian, as every target of the decoder
}

// Whether the row at `at` is one of them (of `words` words); if so its levels by word in
// `levels`.
inline bool csv_plain_row(const csv_plain_rows& rows, size_t words, const char* at,
                          uint64_t* levels) {
    for (size_t i = 0; i < words; ++i) {
        uint64_t bits = csv_plain_word(at + 8 * i) ^ rows.zeros[i];
        if ((bits & rows.fixed[i]) != 0)
            return false;
        levels[i] = bits & rows.digits[i];
    }
    return true;
}

inline bool csv_plain_same(const uint64_t* a, const uint64_t* b, size_t words) {
    for (size_t i = 0; i < words; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The chip lines' state in a row's levels.
inline uint8_t csv_plain_lines(const csv_plain_rows& rows, const uint64_t* levels) {
    uint8_t state = 0;
    for (const csv_plain_rows::line_bit& line : rows.lines)
        if ((levels[line.word] >> line.bit & 1) != 0)
            state |= line.line;
    return state;
}
