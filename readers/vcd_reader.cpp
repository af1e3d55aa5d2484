// The value changes after the definitions: the scan of whole lines in the buffer, the words
// it leaves, and the states of the three lines (or, while the sink surveys, every channel's
// level) they make.
#include "vcd_reader.h"

#include "decode/capture.h"
#include "quoted.h"
#include "vcd_codes.h"
#include "vcd_definitions.h"
#include "vcd_levels.h"
#include "vcd_scanner.h"
#include "vcd_survey.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcd {

namespace {

// The wanted lines one code carries: up to three, each at its place in the code's value.
struct code_slot {
    struct carried {
        uint8_t line; // chip_line_* bit
        uint32_t offset;
    };
    carried lines[3];
    int count;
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
    survey_report(d->survey.get(), d->now, d->sink);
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

// What the scan looks codes up in: the lines' table, or the survey's.
template <bool survey> inline auto& codes_of(dump* d) {
    if constexpr (survey)
        return d->survey->table;
    else
        return d->table;
}
template <bool survey> using slot_of = std::conditional_t<survey, int32_t, int8_t>;

// The code at `code`: what it carries, and where it ends. False for an undeclared code, left to
// take_token. A code of one or two bytes comes from one lookup.
template <bool survey>
inline bool find_code(dump* d, const char* code, const char** end, slot_of<survey>* slot) {
    auto& codes = codes_of<survey>(d);
    if (codes.lookup_short(code, end, slot))
        return true;
    const char* q = code_end(code);
    auto size = static_cast<size_t>(q - code);
    if (size == 0 || size > short_code || !codes.lookup_at(code, size, slot))
        return false;
    *end = q;
    return true;
}

// The value from `p` (its first byte the b) to `value_end` of a vector's code that carries
// `slot`: taken when the code carries a wanted line or, surveying, a channel.
template <bool vector, bool survey>
inline void take_vector_value(dump* d, slot_of<survey> slot, const char* p, const char* value_end) {
    if (!vector || slot < 0)
        return;
    const std::string_view value(p + 1, static_cast<size_t>(value_end - p - 1));
    if constexpr (survey)
        survey_value(d->survey.get(), slot, value);
    else
        set_value(d, d->slots[slot], value);
}

// A vector's or a real's change at `p`, its code the next word before `stop`: the value of a
// wanted vector (or, surveying, of any vector) taken, and where the change ends returned; null
// when it is left to take_token. A real's value is mostly short, a vector's as long as the
// vector.
template <bool vector, bool survey>
inline const char* value_change(dump* d, const char* p, const char* stop, uint64_t* lines) {
    const char* value_end = vector ? first_low(p + 1) : code_end(p + 1);
    slot_of<survey> slot = -1;
    const char* q = nullptr;
    // Mostly the one space most tools write, and a short code.
    if (*value_end == ' ' && codes_of<survey>(d).lookup_short(value_end + 1, &q, &slot)) {
        take_vector_value<vector, survey>(d, slot, p, value_end);
        return q;
    }
    if (vector)
        value_end = word_end(value_end);
    const char* code = value_end + 1;
    uint64_t between = *value_end == '\n';
    if (!codes_of<survey>(d).lookup_short(code, &q, &slot)) {
        if (code >= stop || is_space(*code)) {
            code = value_end;
            between = 0;
            while (code < stop && is_space(*code)) {
                between += *code == '\n';
                ++code;
            }
            if (code == stop)
                return nullptr;
        }
        if (!find_code<survey>(d, code, &q, &slot))
            return nullptr;
    }
    *lines += between;
    take_vector_value<vector, survey>(d, slot, p, value_end);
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
        // One jump by the word's kind.
        switch (word_kinds.of[static_cast<unsigned char>(first)]) {
        case word_kind::time_stamp: {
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
        case word_kind::scalar: {
            slot_of<survey> slot = -1;
            const char* q = nullptr;
            if (!find_code<survey>(d, p + 1, &q, &slot))
                return stopped(p);
            if (slot >= 0) {
                if constexpr (survey)
                    survey_value(d->survey.get(), slot, std::string_view(p, 1));
                else
                    set_scalar(d, d->slots[slot], level_of(first));
            }
            p = q;
            continue;
        }
        case word_kind::vector: {
            const char* q = value_change<true, survey>(d, p, stop, &lines);
            if (q == nullptr)
                return stopped(p);
            p = q;
            continue;
        }
        case word_kind::real: {
            const char* q = value_change<false, survey>(d, p, stop, &lines);
            if (q == nullptr)
                return stopped(p);
            p = q;
            continue;
        }
        case word_kind::other: break;
        }
        return stopped(p);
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

bool read(std::FILE* file, const char* path, capture_sink* sink, std::string* error) {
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
    if (next == capture_next::survey) {
        d->survey = std::make_unique<channel_survey>();
        survey_start(d->survey.get(), *defs);
        d->surveying = true;
    } else
        follow(d.get(), d->wanted);
    bool ok = read_changes(d.get());
    if (d->stopped)
        return ok;
    if (d->surveying)
        survey_report(d->survey.get(), d->now, sink);
    else
        report(d.get());
    sink->end(d->now, {});
    return ok;
}

} // namespace vcd

bool vcd_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error) {
    return vcd::read(file, path, sink, error);
}
