#include "vcd_reader.h"

#include "decode/capture.h"
#include "numbers.h"
#include "quoted.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The file is read in large blocks: the scan of a value change then costs its bytes alone. A
// word longer than a block grows the buffer to hold it.
// The first block is small, so that a small file costs no large buffer.
constexpr size_t block_size = 1 << 20;
constexpr size_t first_block_size = 1 << 16;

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

bool fail(scanner* in, uint64_t line, const std::string& message) {
    *in->error = std::string(in->path) + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool fail_io(scanner* in) {
    *in->error = std::string(in->path) + ": " + std::strerror(errno);
    return false;
}

// Moves what is left of the buffer to its start and reads more behind it.
bool refill(scanner* in) {
    if (in->at_eof)
        return true;
    size_t left = in->end - in->pos;
    size_t block = in->blocks == 0 ? first_block_size : block_size;
    ++in->blocks;
    if (in->buffer.size() < left + block + padding) {
        // A new buffer with only the bytes left (growing the old one would copy all of it), and
        // room for a longer word left next time, so that the large blocks' buffer is made once.
        std::vector<char> grown(left + block + block / 16 + padding);
        std::memcpy(grown.data(), in->buffer.data() + in->pos, left);
        in->buffer.swap(grown);
    } else if (left > 0 && in->pos > 0) {
        std::memmove(in->buffer.data(), in->buffer.data() + in->pos, left);
    }
    in->pos = 0;
    in->end = left;
    size_t got = std::fread(in->buffer.data() + left, 1, block, in->file);
    in->end += got;
    std::memset(in->buffer.data() + in->end, ' ', padding);
    if (got < block) {
        if (std::ferror(in->file))
            return fail_io(in);
        in->at_eof = true;
    }
    return true;
}

// The next whitespace-separated word, empty at the end of the file. The view stays valid until
// the next call. `line` is the word's line. The byte after the data is a sentinel that stops
// each of the two scans, set for the scan before it: no scan tests for the buffer's end.
inline bool next_token(scanner* in, std::string_view* token, uint64_t* line) {
    char* data = in->buffer.data();
    for (;;) {
        data[in->end] = 'a';
        const char* p = data + in->pos;
        uint64_t lines = 0;
        while (is_space(*p)) {
            lines += *p == '\n';
            ++p;
        }
        in->line += lines;
        in->pos = static_cast<size_t>(p - data);
        if (in->pos < in->end || in->at_eof)
            break;
        if (!refill(in))
            return false;
        data = in->buffer.data();
    }
    *line = in->line;
    size_t i = in->pos;
    for (;;) {
        data[in->end] = ' ';
        const char* q = data + i;
        while (!is_space(*q))
            ++q;
        i = static_cast<size_t>(q - data);
        if (i < in->end || in->at_eof) {
            *token = std::string_view(data + in->pos, i - in->pos);
            in->pos = i;
            return true;
        }
        // The word runs past the buffer: refill keeps it, moved to the start.
        size_t length = i - in->pos;
        if (!refill(in))
            return false;
        data = in->buffer.data();
        i = length;
    }
}

// Skips words up to and including "$end". Returns the words in between, joined by spaces.
bool until_end(scanner* in, const char* keyword, uint64_t keyword_line, std::string* words) {
    std::string_view token;
    uint64_t line = 0;
    for (;;) {
        if (!next_token(in, &token, &line))
            return false;
        if (token.empty())
            return fail(in, keyword_line, std::string(keyword) + " without $end");
        if (token == "$end")
            return true;
        if (words != nullptr) {
            if (!words->empty())
                words->push_back(' ');
            words->append(token);
        }
    }
}

// "1ns", "10 ps", "100 s": seconds per time step as a fraction.
bool parse_timescale(std::string_view text, uint64_t* num, uint64_t* den) {
    std::string compact;
    for (char c : text)
        if (!is_space(c))
            compact.push_back(c);
    size_t digits = 0;
    while (digits < compact.size() && compact[digits] >= '0' && compact[digits] <= '9')
        ++digits;
    std::string_view number(compact.data(), digits);
    std::string_view unit(compact.data() + digits, compact.size() - digits);
    if (number != "1" && number != "10" && number != "100")
        return false;
    struct unit_entry {
        const char* name;
        uint64_t per_second;
    };
    static const unit_entry units[] = {
        {"s", 1},           {"ms", 1000},          {"us", 1000000},
        {"ns", 1000000000}, {"ps", 1000000000000}, {"fs", 1000000000000000},
    };
    for (const unit_entry& entry : units) {
        if (unit == entry.name) {
            *num = number == "1" ? 1 : number == "10" ? 10 : 100;
            *den = entry.per_second;
            return true;
        }
    }
    return false;
}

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
// their bytes, without a hash.
template <typename slot_type> struct code_table {
    static constexpr slot_type none = -1;
    static constexpr slot_type undeclared = -2;
    static constexpr size_t direct_size = 256 + 65536;
    std::vector<slot_type> direct; // by direct_index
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
    static size_t direct_index(const char* p, size_t size) {
        auto byte = [p](size_t i) { return size_t{static_cast<unsigned char>(p[i])}; };
        return size == 1 ? byte(0) : 256 + (byte(0) | byte(1) << 8);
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
            slot_type& slot = direct[direct_index(code.data(), code.size())];
            if (slot == undeclared)
                slot = none;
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
            direct[direct_index(code.data(), code.size())] = slot;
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
            *slot = direct[direct_index(p, size)];
            return *slot != undeclared;
        }
        return lookup_key(key_at(p, size), slot);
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

// Where a channel's value is: its code, and for a vector's bit how far it is from the right of
// the vector's value (0 for a 1-bit signal).
struct channel_source {
    std::string code;
    uint32_t offset;
};

// The widest vector whose bits are channels, and how many such bits at most: a file of wide
// vectors would otherwise hold a name per bit, memory in proportion to bits, not to the file.
constexpr uint64_t widest_split = 64;
constexpr size_t most_bits = 1 << 16;

struct definitions {
    capture_header header;
    std::vector<channel_source> sources; // by channel number
    std::vector<std::string> bit_names;  // the vectors' bits, channels after the 1-bit ones
    std::vector<channel_source> bit_sources;
    std::vector<std::string> codes; // every declared code, of any variable
    // The scopes open while the definitions are read: their path ("top.lc75824."), and where
    // each one's name starts in it.
    std::string path;
    std::vector<size_t> scope_starts;
};

// A channel's name keeps at most this much of its scope path, its innermost scopes: a file of
// deep scopes and many variables would otherwise hold its whole path once per variable, memory
// in proportion to depth times variables rather than to the file.
constexpr size_t kept_path = 256;

std::string channel_name(const std::string& path, const std::string& reference) {
    if (path.size() <= kept_path)
        return path + reference;
    // Cut at a scope's start, marked as cut.
    size_t from = path.find('.', path.size() - kept_path);
    from = from == std::string::npos ? path.size() : from + 1;
    return "..." + path.substr(from) + reference;
}

// "[7:0]" at the end of `reference`: its two indexes, and the name before it.
bool vector_range(const std::string& reference, std::string* name, uint64_t* left,
                  uint64_t* right) {
    size_t open = reference.rfind('[');
    size_t colon = reference.rfind(':');
    if (open == std::string::npos || colon == std::string::npos || colon < open ||
        reference.back() != ']')
        return false;
    std::string_view text(reference);
    if (!parse_decimal(text.substr(open + 1, colon - open - 1), left, 9) ||
        !parse_decimal(text.substr(colon + 1, text.size() - colon - 2), right, 9))
        return false;
    *name = reference.substr(0, open);
    return true;
}

// A vector's bits as channels, named by index, its left bit first.
void take_vector_bits(definitions* defs, const std::string& code, uint64_t size,
                      const std::string& reference) {
    std::string name = reference;
    uint64_t left = size - 1;
    uint64_t right = 0;
    uint64_t span = 0;
    if (vector_range(reference, &name, &left, &right))
        span = (left > right ? left - right : right - left) + 1;
    if (span != size) {
        name = reference;
        left = size - 1;
        right = 0;
    }
    if (defs->bit_names.size() + size > most_bits)
        return;
    std::string base = channel_name(defs->path, name);
    for (uint64_t k = 0; k < size; ++k) {
        uint64_t index = left > right ? left - k : left + k;
        defs->bit_names.push_back(base + "[" + std::to_string(index) + "]");
        defs->bit_sources.push_back({code, static_cast<uint32_t>(size - 1 - k)});
    }
}

// "$var" words: type size code reference [bit select]. 1-bit variables are channels, and so
// are the bits of vectors.
bool take_var(scanner* in, definitions* defs, const std::string& words, uint64_t line) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= words.size()) {
        size_t space = words.find(' ', start);
        if (space == std::string::npos)
            space = words.size();
        parts.push_back(words.substr(start, space - start));
        start = space + 1;
    }
    uint64_t size = 0;
    if (parts.size() < 4 || !parse_decimal(parts[1], &size))
        return fail(in, line, "expected $var <type> <size> <code> <name> $end");
    defs->codes.push_back(parts[2]);
    std::string reference = parts[3];
    for (size_t i = 4; i < parts.size(); ++i)
        reference += parts[i];
    bool real = parts[0] == "real" || parts[0] == "realtime";
    if (size > 1 && size <= widest_split && !real)
        take_vector_bits(defs, parts[2], size, reference);
    if (size != 1)
        return true;
    defs->header.channels.push_back(channel_name(defs->path, reference));
    defs->sources.push_back({parts[2], 0});
    return true;
}

// One declaration, with the words between its keyword and $end.
bool take_declaration(scanner* in, definitions* defs, const std::string& keyword,
                      const std::string& words, uint64_t line) {
    if (keyword == "$timescale") {
        if (!parse_timescale(words, &defs->header.period_num, &defs->header.period_den))
            return fail(in, line,
                        "expected a time scale such as 1ns or 10 ps, not \"" + words + "\"");
    } else if (keyword == "$scope") {
        size_t space = words.find(' ');
        defs->scope_starts.push_back(defs->path.size());
        defs->path += (space == std::string::npos ? words : words.substr(space + 1)) + ".";
    } else if (keyword == "$upscope") {
        if (defs->scope_starts.empty())
            return fail(in, line, "$upscope without $scope");
        defs->path.resize(defs->scope_starts.back());
        defs->scope_starts.pop_back();
    } else if (keyword == "$var") {
        return take_var(in, defs, words, line);
    }
    // $date, $version, $comment and others carry nothing the decoder needs.
    return true;
}

bool read_definitions(scanner* in, definitions* defs) {
    defs->header.unit = capture_unit::time;
    defs->header.period_num = 0;
    defs->header.period_den = 1;
    defs->header.wired = false;
    defs->header.wiring = {};
    std::string_view token;
    uint64_t line = 0;
    for (bool first = true;; first = false) {
        if (!next_token(in, &token, &line))
            return false;
        if (token.empty() && first) {
            *in->error = std::string(in->path) + ": empty file";
            return false;
        }
        if (token.empty())
            return fail(in, line, "the file ends before $enddefinitions");
        if (token[0] != '$')
            return fail(in, line,
                        "expected a VCD keyword ($timescale, $scope, $var, $enddefinitions ...), "
                        "not " +
                            quoted(token, 40));
        std::string keyword(token);
        if (keyword == "$enddefinitions") {
            // The vectors' bits after the 1-bit signals, whose numbers they leave as they are.
            for (size_t i = 0; i < defs->bit_names.size(); ++i) {
                defs->header.channels.push_back(std::move(defs->bit_names[i]));
                defs->sources.push_back(defs->bit_sources[i]);
            }
            defs->bit_names = {};
            defs->bit_sources = {};
            return until_end(in, "$enddefinitions", line, nullptr);
        }
        std::string words;
        if (!until_end(in, keyword.c_str(), line, &words) ||
            !take_declaration(in, defs, keyword, words, line))
            return false;
    }
}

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

// The wanted lines one code carries: up to three, each at its place in the code's value.
struct code_slot {
    struct carried {
        uint8_t line; // chip_line_* bit
        uint32_t offset;
    };
    carried lines[3];
    int count;
};

// A channel's place in its code's value (channel_source's offset), by the code.
struct carried_channel {
    uint32_t channel;
    uint32_t offset;
};

// While the sink surveys: every channel's value, each code with the channels it carries.
struct channel_survey {
    channel_codes table;
    struct code_channels {
        uint32_t first; // in `carried`
        uint32_t count;
    };
    std::vector<code_channels> codes;
    std::vector<carried_channel> carried;
    std::vector<level> value;      // by channel, after the changes read so far
    std::vector<uint8_t> reported; // by channel: the level last reported, 1 for high
    // The channels whose value changed since the last position was reported, each once.
    std::vector<uint8_t> touched; // by channel: in `touched_channels`
    std::vector<uint32_t> touched_channels;
    bool started; // every channel's level at the first position is reported
};

// The value changes after the definitions, followed into states of the three lines, or while
// the sink surveys into every channel's level.
struct dump {
    scanner* in;
    definitions* defs;
    capture_sink* sink;
    line_codes table;
    code_slot slots[3];
    int slot_count;
    // The lines after the changes read so far, with the unknown flags
    // (capture_unknown_shift), and as last reported.
    uint8_t state;
    uint8_t reported;
    bool any_reported;
    bool have_time;
    uint64_t now;         // the last time stamp
    capture_lines wanted; // as begin() named them, until next() names others
    bool surveying;
    bool stopped;                           // the sink said stop
    std::unique_ptr<channel_survey> survey; // while surveying
};

void follow(dump* d, const capture_lines& wanted) {
    const uint32_t channels[3] = {wanted.di, wanted.cl, wanted.ce};
    const uint8_t bits[3] = {chip_line_di, chip_line_cl, chip_line_ce};
    d->table.build(d->defs->codes.size());
    for (const std::string& code : d->defs->codes)
        d->table.add(code);
    std::string slot_codes[3];
    for (int i = 0; i < 3; ++i) {
        const channel_source& source = d->defs->sources.at(channels[i]);
        int found = 0;
        while (found < d->slot_count && slot_codes[found] != source.code)
            ++found;
        if (found == d->slot_count) {
            slot_codes[found] = source.code;
            d->slots[d->slot_count++] = {};
            d->table.set_slot(source.code, static_cast<int8_t>(found));
        }
        code_slot& slot = d->slots[found];
        slot.lines[slot.count++] = {bits[i], source.offset};
    }
}

// The state of the last time stamp, when it is the first or differs from the last reported.
inline void report(dump* d) {
    if (!d->any_reported || d->state != d->reported) {
        d->sink->change(d->now, d->state);
        d->reported = d->state;
        d->any_reported = true;
    }
}

inline void set_line(dump* d, uint8_t line, level value) {
    constexpr int shift = capture_unknown_shift;
    uint8_t both = static_cast<uint8_t>(line | line << shift);
    uint8_t state = d->state & static_cast<uint8_t>(~both);
    if (value == level::high)
        state |= line;
    else if (value == level::unknown)
        state |= static_cast<uint8_t>(line << shift);
    d->state = state;
}

// The survey from the first position on: each code's channels, in channel order, every
// channel low until a value comes.
void start_survey(dump* d) {
    auto s = std::make_unique<channel_survey>();
    const std::vector<channel_source>& sources = d->defs->sources;
    s->table.build(d->defs->codes.size());
    for (const std::string& code : d->defs->codes)
        s->table.add(code);
    std::vector<std::vector<carried_channel>> by_code;
    for (size_t channel = 0; channel < sources.size(); ++channel) {
        int32_t index = channel_codes::none;
        s->table.lookup(sources[channel].code, &index);
        if (index == channel_codes::none) {
            index = static_cast<int32_t>(by_code.size());
            by_code.emplace_back();
            s->table.set_slot(sources[channel].code, index);
        }
        by_code[static_cast<size_t>(index)].push_back(
            {static_cast<uint32_t>(channel), sources[channel].offset});
    }
    for (const std::vector<carried_channel>& channels : by_code) {
        s->codes.push_back(
            {static_cast<uint32_t>(s->carried.size()), static_cast<uint32_t>(channels.size())});
        s->carried.insert(s->carried.end(), channels.begin(), channels.end());
    }
    s->value.assign(sources.size(), level::low);
    s->reported.assign(sources.size(), 0);
    s->touched.assign(sources.size(), 0);
    d->survey = std::move(s);
    d->surveying = true;
}

// A value of the survey's code `index`: each of its channels at its place, extended as
// set_value extends a value.
void survey_value(channel_survey* s, int32_t index, std::string_view value) {
    if (value.empty())
        return;
    level first = level_of(value[0]);
    level extension = first == level::high || first == level::low ? level::low : first;
    const channel_survey::code_channels& code = s->codes[static_cast<size_t>(index)];
    for (uint32_t i = code.first; i < code.first + code.count; ++i) {
        const carried_channel& carried = s->carried[i];
        level bit = carried.offset < value.size()
                        ? level_of(value[value.size() - 1 - carried.offset])
                        : extension;
        uint32_t channel = carried.channel;
        if (bit == level::invalid || bit == s->value[channel])
            continue;
        s->value[channel] = bit;
        if (s->touched[channel] == 0) {
            s->touched[channel] = 1;
            s->touched_channels.push_back(channel);
        }
    }
}

// The position that ends, surveyed: at the first every channel's level, later the channels
// whose level changed. x and z are low.
void survey_report(dump* d) {
    channel_survey* s = d->survey.get();
    if (!s->started) {
        for (size_t channel = 0; channel < s->value.size(); ++channel) {
            s->reported[channel] = s->value[channel] == level::high;
            d->sink->channel_change(d->now, static_cast<uint32_t>(channel),
                                    s->reported[channel] != 0);
        }
        s->started = true;
    } else {
        for (uint32_t channel : s->touched_channels) {
            uint8_t high = s->value[channel] == level::high;
            if (high != s->reported[channel]) {
                s->reported[channel] = high;
                d->sink->channel_change(d->now, channel, high != 0);
            }
        }
    }
    for (uint32_t channel : s->touched_channels)
        s->touched[channel] = 0;
    s->touched_channels.clear();
}

// The three lines from the survey's values on: reported as they stand, so that the first
// change() comes when one of them changes.
void follow_surveyed(dump* d) {
    follow(d, d->wanted);
    const struct {
        uint32_t channel;
        uint8_t line;
    } lines[] = {
        {d->wanted.di, chip_line_di}, {d->wanted.cl, chip_line_cl}, {d->wanted.ce, chip_line_ce}};
    for (const auto& carried : lines)
        set_line(d, carried.line, d->survey->value.at(carried.channel));
    d->reported = d->state;
    d->any_reported = true;
    d->surveying = false;
    d->survey.reset();
}

// Between two positions while surveying: the one that ends reported, and the sink asked what
// comes next.
void between_positions(dump* d) {
    survey_report(d);
    capture_next next = d->sink->next(&d->wanted);
    if (next == capture_next::lines) {
        follow_surveyed(d);
    } else if (next == capture_next::stop) {
        d->stopped = true;
        d->surveying = false;
    }
}

// A value of `slot`'s code: its bits, rightmost last; a shorter value than the vector is
// extended on the left with 0 after a 0 or 1, and with its own first character otherwise.
void set_value(dump* d, const code_slot& slot, std::string_view value) {
    if (value.empty())
        return;
    level first = level_of(value[0]);
    level extension = first == level::high || first == level::low ? level::low : first;
    for (int i = 0; i < slot.count; ++i) {
        uint32_t offset = slot.lines[i].offset;
        level bit = offset < value.size() ? level_of(value[value.size() - 1 - offset]) : extension;
        if (bit != level::invalid)
            set_line(d, slot.lines[i].line, bit);
    }
}

// "#<number>": the state reached at the previous time stamp is complete. The digits are taken
// as they come, with the overflow of 19 digits and more found as parse_decimal finds it.
bool take_time_stamp(dump* d, std::string_view token, uint64_t line) {
    uint64_t stamp = 0;
    size_t digits = token.size() - 1;
    bool number = digits > 0 && digits <= 19;
    for (size_t i = 1; number && i < token.size(); ++i) {
        unsigned digit = static_cast<unsigned char>(token[i]) - unsigned{'0'};
        number = digit < 10;
        stamp = stamp * 10 + digit;
    }
    if (!number)
        return fail(d->in, line, "expected a time stamp #<number>, not " + quoted(token, 40));
    if (d->have_time && stamp < d->now)
        return fail(d->in, line,
                    "time stamp " + std::to_string(stamp) + " comes after " +
                        std::to_string(d->now));
    if (d->have_time && stamp != d->now) {
        if (d->surveying)
            between_positions(d);
        else
            report(d);
    }
    d->now = stamp;
    d->have_time = true;
    return true;
}

// A value of `code`: the lines or, surveying, the channels it carries set. False when no signal
// has that code.
bool take_value(dump* d, std::string_view code, std::string_view value) {
    if (d->surveying) {
        int32_t index = channel_codes::none;
        if (!d->survey->table.lookup(code, &index))
            return false;
        if (index != channel_codes::none)
            survey_value(d->survey.get(), index, value);
        return true;
    }
    int8_t slot = line_codes::none;
    if (!d->table.lookup(code, &slot))
        return false;
    if (slot != line_codes::none)
        set_value(d, d->slots[slot], value);
    return true;
}

// "<value><code>", as "1!" or "x#".
inline bool take_scalar(dump* d, std::string_view token, uint64_t line) {
    std::string_view code = token.substr(1);
    if (code.empty())
        return fail(d->in, line, "value change without a signal code");
    if (!take_value(d, code, token.substr(0, 1)))
        return fail(d->in, line,
                    "expected a time stamp or a change of a declared signal, not " +
                        quoted(token, 40));
    return true;
}

// A vector or real value ("b0101", "r1.5"): its code follows as the next word. Some tools
// write a 1-bit signal's values as vectors too ("b1 !").
bool take_vector(dump* d, std::string_view token, uint64_t line) {
    bool vector = token[0] == 'b' || token[0] == 'B';
    uint64_t value_line = line;
    // The value's view ends with the next word: keep what is needed of it.
    size_t size = token.size() - 1;
    char last[widest_split];
    size_t kept = size < widest_split ? size : widest_split;
    if (vector)
        std::memcpy(last, token.data() + 1 + size - kept, kept);
    std::string_view code;
    if (!next_token(d->in, &code, &line))
        return false;
    if (code.empty())
        return fail(d->in, value_line, "value change without a signal code");
    // A value longer than the widest vector split keeps its right 64 digits, all a line can be;
    // a real's value is passed over.
    if (!take_value(d, code, vector ? std::string_view(last, kept) : std::string_view()))
        return fail(d->in, line, "expected the code of a declared signal, not " + quoted(code, 40));
    return true;
}

// Keywords among the value changes: $comment is skipped, the dump sections are passed over.
bool take_keyword(dump* d, std::string_view token, uint64_t line) {
    if (token == "$comment")
        return until_end(d->in, "$comment", line, nullptr);
    if (token == "$dumpvars" || token == "$dumpall" || token == "$dumpon" || token == "$dumpoff" ||
        token == "$end")
        return true;
    return fail(d->in, line,
                "expected a time stamp, a value change or a keyword, not " + quoted(token, 40));
}

// Dispatch on the word's first byte: the words take_whole_lines leaves, kept out of its loop.
[[gnu::noinline]] bool take_token(dump* d, std::string_view token, uint64_t line) {
    char first = token[0];
    if (first == '#')
        return take_time_stamp(d, token, line);
    if (level_of(first) != level::invalid)
        return take_scalar(d, token, line);
    if (first == 'b' || first == 'B' || first == 'r' || first == 'R')
        return take_vector(d, token, line);
    return take_keyword(d, token, line);
}

// Whether eight_digits takes digits at all: on machines that keep words least significant byte
// first.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool digits_by_words = true;
#else
constexpr bool digits_by_words = false;
#endif

// The 8 bytes at `p` as a number, when they are all digits: in one word, as in "Parsing
// series of integers with SIMD" (Lemire), where digits_by_words; elsewhere never, and the
// caller takes the digits one by one.
inline bool eight_digits(const char* p, uint64_t* value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0u;
    constexpr uint64_t zeros = 0x3030303030303030u;
    if ((word & high) != zeros || ((word + 0x0606060606060606u) & high) != zeros)
        return false;
    word -= zeros;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
    word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
    *value = word;
    return true;
#else
    (void)p;
    (void)value;
    return false;
#endif
}

// A scalar change of `slot`'s code: every line it carries at the value's own place, the others
// (a vector's higher bits) as the value extends.
inline void set_scalar(dump* d, const code_slot& slot, level value) {
    if (slot.count == 1 && slot.lines[0].offset == 0) {
        set_line(d, slot.lines[0].line, value);
        return;
    }
    char text = value == level::high ? '1' : value == level::low ? '0' : 'x';
    set_value(d, slot, std::string_view(&text, 1));
}

// The end of the word at `p`: the first whitespace, found 16 bytes at a time as a byte of at
// most ' ' and then told exactly. The padding's spaces stop it at the data's end.
inline const char* word_end(const char* p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (;;) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes));
        if (low == 0) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(static_cast<unsigned>(low));
        if (is_space(*p))
            return p;
        ++p;
    }
#else
    while (!is_space(*p))
        ++p;
    return p;
#endif
}

// The same for a code, which is short: its end is mostly found before a block is loaded.
inline const char* code_end(const char* p) {
    for (int i = 0; i < 3; ++i, ++p)
        if (is_space(*p))
            return p;
    return word_end(p);
}

// What a word is, by its first byte.
enum class word_kind : uint8_t { other, time_stamp, scalar, vector, real };

struct word_kind_table {
    word_kind of[256];
    constexpr word_kind_table() : of() {
        for (int c = 0; c < 256; ++c)
            of[c] = levels.of[c] != level::invalid ? word_kind::scalar : word_kind::other;
        of[static_cast<unsigned char>('#')] = word_kind::time_stamp;
        of[static_cast<unsigned char>('b')] = of[static_cast<unsigned char>('B')] =
            word_kind::vector;
        of[static_cast<unsigned char>('r')] = of[static_cast<unsigned char>('R')] = word_kind::real;
    }
};
constexpr word_kind_table word_kinds;

// A vector's or a real's change at `p`, its code the next word before `stop`: the value of a
// wanted vector (or, surveying, of any vector) taken, and where the change ends returned; null
// when it is left to take_token. A real's value is mostly short, a vector's as long as the
// vector.
template <bool vector, bool survey>
inline const char* value_change(dump* d, const char* p, const char* stop, uint64_t* lines) {
    const char* value_end = vector ? word_end(p + 1) : code_end(p + 1);
    const char* code = value_end + 1;
    uint64_t between = *value_end == '\n';
    if (code >= stop || is_space(*code)) {
        // Not the one space most tools write.
        code = value_end;
        between = 0;
        while (code < stop && is_space(*code)) {
            between += *code == '\n';
            ++code;
        }
        if (code == stop)
            return nullptr;
    }
    const char* q = code_end(code);
    auto size = static_cast<size_t>(q - code);
    if constexpr (survey) {
        int32_t index = channel_codes::none;
        if (size > short_code || !d->survey->table.lookup_at(code, size, &index))
            return nullptr;
        *lines += between;
        if (vector && index != channel_codes::none)
            survey_value(d->survey.get(), index,
                         std::string_view(p + 1, static_cast<size_t>(value_end - p - 1)));
    } else {
        int8_t slot = line_codes::none;
        if (size > short_code || !d->table.lookup_at(code, size, &slot))
            return nullptr;
        *lines += between;
        if (vector && slot != line_codes::none)
            set_value(d, d->slots[slot],
                      std::string_view(p + 1, static_cast<size_t>(value_end - p - 1)));
    }
    return q;
}

// The value changes of whole lines from `p` to `stop`, taken on the spot: time stamps, scalar
// and vector changes of declared codes, into the lines' states or, surveying, into the
// channels'. Returns where it stopped: `stop`, or a word it leaves to take_token (a keyword, a
// fault, a vector whose code is beyond `stop`), or, surveying, the time stamp before which the
// sink named the lines or said stop; `line` counting the line ends before it.
template <bool survey>
const char* take_whole_lines(dump* d, const char* p, const char* stop, uint64_t* line) {
    uint64_t lines = 0;
    auto stopped = [&](const char* at) {
        *line += lines;
        return at;
    };
    for (;;) {
        // Most words follow one line end (the byte at `stop` is no space).
        if (*p == '\n' && !is_space(p[1])) {
            ++lines;
            ++p;
        } else {
            while (p < stop && is_space(*p)) {
                lines += *p == '\n';
                ++p;
            }
            if (p == stop)
                return stopped(p);
        }
        const char first = *p;
        const word_kind kind = word_kinds.of[static_cast<unsigned char>(first)];
        if (kind == word_kind::time_stamp) {
            // At most 19 digits, which always fit: a 20th is left to take_token's message.
            uint64_t stamp = 0;
            const char* q = p + 1;
            uint64_t eight = 0;
            int words = 0;
            for (; words < 2 && eight_digits(q, &eight); ++words) {
                stamp = stamp * 100000000 + eight;
                q += 8;
            }
            unsigned digit = 0;
            if (digits_by_words && words < 2) {
                // Fewer than 8 digits follow (eight_digits found a byte that is none): at most 15
                // in all, no bound to test.
                while ((digit = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10) {
                    stamp = stamp * 10 + digit;
                    ++q;
                }
            } else {
                while ((digit = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10 &&
                       q - p <= 19) {
                    stamp = stamp * 10 + digit;
                    ++q;
                }
            }
            if (q == p + 1 || !is_space(*q) || (d->have_time && stamp < d->now))
                return stopped(p);
            if (d->have_time && stamp != d->now) {
                if constexpr (survey) {
                    between_positions(d);
                    // The lines' scan takes the time stamp again.
                    if (!d->surveying)
                        return stopped(p);
                } else {
                    report(d);
                }
            }
            d->now = stamp;
            d->have_time = true;
            p = q;
            continue;
        }
        if (kind == word_kind::scalar) {
            if constexpr (survey) {
                int32_t index = channel_codes::none;
                const char* q = code_end(p + 1);
                auto size = static_cast<size_t>(q - p - 1);
                if (size == 0 || size > short_code ||
                    !d->survey->table.lookup_at(p + 1, size, &index))
                    return stopped(p);
                if (index != channel_codes::none)
                    survey_value(d->survey.get(), index, std::string_view(p, 1));
                p = q;
            } else {
                int8_t slot = line_codes::none;
                const char* q = code_end(p + 1);
                auto size = static_cast<size_t>(q - p - 1);
                if (size == 0 || size > short_code || !d->table.lookup_at(p + 1, size, &slot))
                    return stopped(p);
                if (slot != line_codes::none)
                    set_scalar(d, d->slots[slot], level_of(first));
                p = q;
            }
            continue;
        }
        if (kind == word_kind::vector || kind == word_kind::real) {
            const char* q = kind == word_kind::vector
                                ? value_change<true, survey>(d, p, stop, &lines)
                                : value_change<false, survey>(d, p, stop, &lines);
            if (q == nullptr)
                return stopped(p);
            p = q;
            continue;
        }
        return stopped(p);
    }
}

// The last line feed in [begin, end), or null: memrchr, which not every C library has (MinGW's
// lacks it).
const char* last_line_end(const char* begin, const char* end) {
    while (end != begin)
        if (*--end == '\n')
            return end;
    return nullptr;
}

// Where the buffer's whole lines end from its position on, reading more until one does (or
// the file ends: then at the data's end).
bool whole_lines(scanner* in, size_t* limit) {
    for (;;) {
        if (in->at_eof) {
            *limit = in->end;
            return true;
        }
        const char* data = in->buffer.data();
        const char* last = last_line_end(data + in->pos, data + in->end);
        if (last != nullptr) {
            *limit = static_cast<size_t>(last - data) + 1;
            return true;
        }
        if (!refill(in))
            return false;
    }
}

// How a read of the changes in one mode ended.
enum class changes_end : uint8_t { file_end, fault, mode };

// The changes in one mode, the lines' or the survey's, until the file ends, a fault, or (while
// surveying) the sink names the lines or says stop.
template <bool survey> changes_end read_changes_in(dump* d) {
    scanner* in = d->in;
    std::string_view token;
    uint64_t line = 0;
    for (;;) {
        size_t limit = 0;
        if (!whole_lines(in, &limit))
            return changes_end::fault;
        char* data = in->buffer.data();
        data[in->end] = ' '; // next_token's sentinel may be another
        // Before the file's end the window ends with a line end and the first byte after it
        // is made a NUL, which no word begins with, for as long as the lines are taken: a
        // word after a line end needs no test of the window's end then.
        const char kept = data[limit];
        if (limit < in->end)
            data[limit] = '\0';
        const char* stop = take_whole_lines<survey>(d, data + in->pos, data + limit, &in->line);
        data[limit] = kept;
        in->pos = static_cast<size_t>(stop - data);
        if (survey && !d->surveying)
            return changes_end::mode;
        if (in->pos == limit && !(in->at_eof && limit == in->end))
            continue;
        // A word the lines above left, or the end of the file.
        if (!next_token(in, &token, &line))
            return changes_end::fault;
        if (token.empty())
            return changes_end::file_end;
        if (!take_token(d, token, line))
            return changes_end::fault;
        if (survey && !d->surveying)
            return changes_end::mode;
    }
}

// Every change to the file's end, or to a fault (false), or until the sink says stop.
bool read_changes(dump* d) {
    for (;;) {
        changes_end end = d->surveying ? read_changes_in<true>(d) : read_changes_in<false>(d);
        if (end != changes_end::mode)
            return end == changes_end::file_end;
        if (d->stopped)
            return true;
    }
}

} // namespace

bool vcd_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error) {
    scanner in = {file, path, std::vector<char>(padding, ' '), 0, 0, false, 1, error, 0};
    auto defs = std::make_unique<definitions>();
    if (!read_definitions(&in, defs.get()))
        return false;
    capture_lines wanted = {};
    if (!sink->begin(defs->header, &wanted))
        return true;
    auto d = std::make_unique<dump>();
    d->in = &in;
    d->defs = defs.get();
    d->sink = sink;
    d->wanted = wanted;
    capture_next next = sink->next(&d->wanted);
    if (next == capture_next::stop)
        return true;
    if (next == capture_next::survey)
        start_survey(d.get());
    else
        follow(d.get(), d->wanted);
    bool ok = read_changes(d.get());
    if (d->stopped)
        return ok;
    if (d->surveying)
        survey_report(d.get());
    else
        report(d.get());
    sink->end(d->now, {});
    return ok;
}
