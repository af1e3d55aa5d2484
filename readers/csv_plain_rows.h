// The rows sigrok writes a sample each ("0,1,1\n": one digit a channel, a one-byte separator;
// "41,0,1,1\n" after a time field), checked and compared a machine word at a time.
//
// Such rows (after their time field) all have one length, and within it every byte is fixed but
// for the lowest bit of each digit ('0' or '1'). A row is read as words: a word XORed with the
// row of all zeros must leave no bit outside the digits' lowest ones, and what it leaves are the
// row's levels, which a row equal to the one before shows by comparing words. Whatever is not
// such a row (a comment, another digit, a field too many, a line end elsewhere) is the CSV
// reader's to read field by field, and to refuse with its line and column.
#pragma once

#include "decode/capture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// A row's bytes are read as whole words, so the bytes after the last row in a buffer must be
// there to read (what they hold is never looked at): a buffer holds this many more.
constexpr size_t csv_plain_slack = 8;

struct csv_plain_rows {
    // The rows have a first field (time) of their own, left out: the words start at the
    // separator after it.
    bool after_first;
    size_t size;  // a row's bytes, its line end included (from that separator on)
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

// The rows of `columns` fields with `separator` between them and the line end "\n" (or "\r\n"
// when `cr`), the chip lines in the columns `line_of_column` gives: digits from the column
// `first` on (0, or 1 after a time column).
csv_plain_rows csv_plain_rows_make(size_t columns, size_t first, char separator, bool cr,
                                   const std::vector<uint8_t>& line_of_column);

// The chip lines of `line_of_column` (by column) in place of those the rows follow.
void csv_plain_rows_follow(csv_plain_rows* rows, const std::vector<uint8_t>& line_of_column);

// Where a logic column's digit is in the rows' bytes.
inline size_t csv_plain_digit(const csv_plain_rows& rows, size_t column) {
    return rows.after_first ? 2 * column - 1 : 2 * column;
}

inline uint64_t csv_plain_word(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word; // little-endian, as every target of the decoder
}

// A scan of such rows: the row read, and the last one that differed from the one before it.
// Where the compiler is told that a row is one word (`words_known` 1), its patterns and the two
// rows are scalars of the scan's own, which it keeps in registers; otherwise they are the rows'
// own and `room` (2 × words).
template <size_t words_known> struct csv_plain_scan {
    static constexpr bool one = words_known == 1;
    const csv_plain_rows& rows;
    uint64_t zeros, fixed, digits, now, before; // one word
    uint64_t* room;                             // more

    csv_plain_scan(const csv_plain_rows& of, uint64_t* levels)
        : rows(of), zeros(of.zeros[0]), fixed(of.fixed[0]), digits(of.digits[0]), now(0), before(0),
          room(levels) {}

    // Whether the row at `at` is one of them; if so its levels are the row read.
    bool read(const char* at) {
        if constexpr (one) {
            uint64_t bits = csv_plain_word(at) ^ zeros;
            now = bits & digits;
            return (bits & fixed) == 0;
        }
        for (size_t i = 0; i < rows.words; ++i) {
            uint64_t bits = csv_plain_word(at + 8 * i) ^ rows.zeros[i];
            if ((bits & rows.fixed[i]) != 0)
                return false;
            room[i] = bits & rows.digits[i];
        }
        return true;
    }

    // Whether the row read has the levels of the one kept; if not, it is kept.
    bool same() {
        if constexpr (one) {
            bool same = now == before;
            before = now;
            return same;
        }
        const size_t words = rows.words;
        if (std::equal(room, room + words, room + words))
            return true;
        std::copy(room, room + words, room + words);
        return false;
    }

    // The level of a logic column in the row read.
    bool level(size_t column) const {
        size_t at = csv_plain_digit(rows, column);
        return ((one ? now : room[at / 8]) >> (at % 8 * 8) & 1) != 0;
    }

    // The chip lines' state in the row read.
    uint8_t lines() const {
        uint8_t state = 0;
        for (const csv_plain_rows::line_bit& line : rows.lines)
            if (((one ? now : room[line.word]) >> line.bit & 1) != 0)
                state |= line.line;
        return state;
    }
};
