// The VCD reader's scanner: the file read in large blocks into one buffer, and the words of
// VCD, which only whitespace separates, found in it. The buffer keeps `padding` spaces after
// the data, so that a scan of a word may run past the data's end and stop there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcd {

// The six whitespace characters of C, the only separators of VCD's words.
struct space_table {
    bool space[256];
    constexpr space_table() : space() {
        for (unsigned char c : {' ', '\n', '\t', '\r', '\v', '\f'})
            space[c] = true;
    }
};
constexpr space_table spaces;

inline bool is_space(char c) {
    return spaces.space[static_cast<unsigned char>(c)];
}

// Spaces after the data, so that a scan of a word may read a whole vector's width past the
// word's end and still stops at the data's end.
constexpr size_t padding = 64;

struct scanner {
    std::FILE* file;
    const char* path;
    std::vector<char> buffer; // the bytes read, then `padding` bytes for sentinels and scans
    size_t pos;
    size_t end;
    bool at_eof;
    uint64_t line; // of the next unread byte
    std::string* error;
    uint64_t blocks; // read so far
};

// The first byte of at most ' ' from `p` on (whitespace among them), found 16 bytes at a time.
// The padding's spaces stop it at the data's end.
inline const char* first_low(const char* p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (;;) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes));
        if (low != 0)
            return p + __builtin_ctz(static_cast<unsigned>(low));
        p += 16;
    }
#else
    while (static_cast<unsigned char>(*p) > ' ')
        ++p;
    return p;
#endif
}

// The end of the word at `p`: the first whitespace, found as a byte of at most ' ' and then
// told exactly.
inline const char* word_end(const char* p) {
    for (;;) {
        p = first_low(p);
        if (is_space(*p))
            return p;
        ++p;
    }
}

// The same for a code, which is short: its end is mostly found before a block is loaded.
inline const char* code_end(const char* p) {
    for (int i = 0; i < 3; ++i, ++p)
        if (is_space(*p))
            return p;
    return word_end(p);
}

// Sets `error` to "<path>:<line>: <message>"; returns false.
bool fail(scanner* in, uint64_t line, const std::string& message);

// Sets `error` to "<path>: " and the system's reason for the last failed call; returns false.
bool fail_io(scanner* in);

// Moves what is left of the buffer to its start and reads more behind it. False on a read error.
bool refill(scanner* in);

// The next whitespace-separated word, empty at the end of the file. The view stays valid until
// the next call. `line` is the word's line.
bool next_token(scanner* in, std::string_view* token, uint64_t* line);

// Skips words up to and including "$end", a fault at `keyword_line` when the file ends first.
// The words in between, joined by spaces, go to `words` unless it is null.
bool until_end(scanner* in, const char* keyword, uint64_t keyword_line, std::string* words);

// Where the buffer's whole lines end from its position on, reading more until one does (or
// the file ends: then at the data's end).
bool whole_lines(scanner* in, size_t* limit);

} // namespace vcd
