// The VCD reader's table of identifier codes: every declared code with what it carries, found
// by a value change's code in one lookup.
#pragma once

#include "vcd_scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vcd {

// Codes as integer keys: up to 7 bytes and their length in one word. Longer codes (which no
// tool writes for fewer than 94^7 signals) are kept by their text.
constexpr size_t short_code = 7;

// The key of the `size` (at most short_code) bytes at `p`, read as one word: 8 bytes are read.
inline uint64_t key_at(const char* p, size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return (word & ((uint64_t{1} << (8 * size)) - 1)) | uint64_t{size} << 56;
}

inline uint64_t code_key(std::string_view code) {
    char bytes[8] = {};
    std::memcpy(bytes, code.data(), code.size());
    return key_at(bytes, code.size());
}

// Every declared code, each with what it carries: the slot of the wanted lines (or none), or
// while surveying the code's place among the channels' codes. One lookup per value change,
// built when the reading of values starts. Open addressing, at most half full. Codes of one and
// two bytes, which every tool writes for its first 94 and 8,836 signals, are found directly by
// the two bytes at their start: a code of two, or a code of one and the whitespace after it
// (no code holds whitespace), so that one lookup also gives the code's end.
template <typename slot_type> struct code_table {
    static constexpr slot_type none = -1;
    static constexpr slot_type undeclared = -2;
    static constexpr size_t direct_size = 65536;
    std::vector<slot_type> direct; // by pair_index
    struct entry {
        uint64_t key; // 0: free (a key always holds its code's length)
        slot_type slot;
    };
    std::vector<entry> entries;
    size_t mask = 0;
    int shift = 64;
    std::unordered_map<std::string, slot_type> long_codes;

    size_t home(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> shift);
    }
    static size_t pair_index(unsigned char first, unsigned char second) {
        return size_t{first} | size_t{second} << 8;
    }
    // A short code's entries in `direct`: one for a code of two bytes, one per whitespace byte
    // after a code of one.
    template <typename each> static void direct_entries(std::string_view code, each visit) {
        auto byte = [code](size_t i) { return static_cast<unsigned char>(code[i]); };
        if (code.size() == 2) {
            visit(pair_index(byte(0), byte(1)));
            return;
        }
        for (int c = 0; c < 256; ++c)
            if (is_space(static_cast<char>(c)))
                visit(pair_index(byte(0), static_cast<unsigned char>(c)));
    }
    void build(size_t count) {
        direct.assign(direct_size, undeclared);
        size_t size = 16;
        shift = 60;
        while (size < 2 * count) {
            size *= 2;
            --shift;
        }
        entries.assign(size, {0, none});
        mask = size - 1;
    }
    // Finds a short code's entry, or the free one where it would go.
    entry* find(uint64_t key) {
        size_t i = home(key);
        while (entries[i].key != key && entries[i].key != 0)
            i = (i + 1) & mask;
        return &entries[i];
    }
    void add(std::string_view code) {
        if (code.size() <= 2) {
            direct_entries(code, [this](size_t i) {
                if (direct[i] == undeclared)
                    direct[i] = none;
            });
            return;
        }
        if (code.size() > short_code) {
            long_codes.emplace(std::string(code), none);
            return;
        }
        entry* e = find(code_key(code));
        e->key = code_key(code);
    }
    void set_slot(std::string_view code, slot_type slot) {
        if (code.size() <= 2)
            direct_entries(code, [this, slot](size_t i) { direct[i] = slot; });
        else if (code.size() > short_code)
            long_codes[std::string(code)] = slot;
        else
            find(code_key(code))->slot = slot;
    }
    // The same for a short code's key.
    bool lookup_key(uint64_t key, slot_type* slot) {
        entry* e = find(key);
        *slot = e->slot;
        return e->key != 0;
    }
    // The same for the `size` (1 to short_code) bytes at `p`, 8 of them readable.
    bool lookup_at(const char* p, size_t size, slot_type* slot) {
        if (size <= 2) {
            *slot = direct[pair_index(static_cast<unsigned char>(p[0]),
                                      static_cast<unsigned char>(size == 1 ? ' ' : p[1]))];
            return *slot != undeclared;
        }
        return lookup_key(key_at(p, size), slot);
    }
    // The code of one or two bytes at `p` followed by whitespace, the code of nearly every
    // change: its slot and its end from one lookup of its first two bytes. False for any other
    // code, left to code_end and lookup_at. 3 bytes are read.
    bool lookup_short(const char* p, const char** end, slot_type* slot) const {
        slot_type found =
            direct[pair_index(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]))];
        if (found == undeclared)
            return false;
        const char* after = is_space(p[1]) ? p + 1 : p + 2;
        if (!is_space(*after))
            return false;
        *end = after;
        *slot = found;
        return true;
    }
    // The slot of a declared code, none for another declared one; false for an undeclared one.
    bool lookup(std::string_view code, slot_type* slot) {
        if (code.size() <= 2)
            return lookup_at(code.data(), code.size(), slot);
        if (code.size() <= short_code)
            return lookup_key(code_key(code), slot);
        auto found = long_codes.find(std::string(code));
        if (found == long_codes.end())
            return false;
        *slot = found->second;
        return true;
    }
};

// The wanted lines' slots (code_slot) by code.
using line_codes = code_table<int8_t>;
// While surveying: the channels' codes (survey_code) by code.
using channel_codes = code_table<int32_t>;

} // namespace vcd
