#include "vcd_reader.h"

#include "decode/capture.h"
#include "numbers.h"
#include "quoted.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace {

// Reads of the input stream's own buffer size keep the cost per value change to the scanning
// alone, without a large buffer to fill for a small file.
constexpr size_t chunk_size = 1 << 16;

struct scanner {
    std::FILE* file;
    const char* path;
    std::string buffer;
    size_t pos;
    size_t end;
    bool at_eof;
    uint64_t line; // of the next unread byte
    std::string* error;
};

bool fail(scanner* in, uint64_t line, const std::string& message) {
    *in->error = std::string(in->path) + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool fail_io(scanner* in) {
    *in->error = std::string(in->path) + ": " + std::strerror(errno);
    return false;
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Moves what is left of the buffer to its start and reads more behind it.
bool refill(scanner* in) {
    if (in->at_eof)
        return true;
    size_t left = in->end - in->pos;
    if (left > 0 && in->pos > 0)
        std::memmove(in->buffer.data(), in->buffer.data() + in->pos, left);
    in->pos = 0;
    in->end = left;
    if (in->buffer.size() < left + chunk_size)
        in->buffer.resize(left + chunk_size);
    size_t got = std::fread(in->buffer.data() + left, 1, chunk_size, in->file);
    in->end += got;
    if (got < chunk_size) {
        if (std::ferror(in->file))
            return fail_io(in);
        in->at_eof = true;
    }
    return true;
}

// The next whitespace-separated word, empty at the end of the file. The view stays valid until
// the next call. `line` is the word's line.
bool next_token(scanner* in, std::string_view* token, uint64_t* line) {
    for (;;) {
        while (in->pos < in->end && is_space(in->buffer[in->pos])) {
            if (in->buffer[in->pos] == '\n')
                ++in->line;
            ++in->pos;
        }
        if (in->pos < in->end || in->at_eof)
            break;
        if (!refill(in))
            return false;
    }
    *line = in->line;
    size_t i = in->pos;
    for (;;) {
        while (i < in->end && !is_space(in->buffer[i]))
            ++i;
        if (i < in->end || in->at_eof) {
            *token = std::string_view(in->buffer.data() + in->pos, i - in->pos);
            in->pos = i;
            return true;
        }
        // The word runs past the buffer: refill keeps it, moved to the start.
        size_t length = i - in->pos;
        if (!refill(in))
            return false;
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

struct definitions {
    capture_header header;
    std::vector<std::string> codes;           // by channel number
    std::set<std::string, std::less<>> known; // every declared code, of any variable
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

// "$var" words: type size code reference [bit select]. Only 1-bit variables are channels.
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
    defs->known.insert(parts[2]);
    if (size != 1)
        return true;
    std::string reference = parts[3];
    for (size_t i = 4; i < parts.size(); ++i)
        reference += parts[i];
    std::string name = channel_name(defs->path, reference);
    defs->header.channels.push_back(name);
    defs->codes.push_back(parts[2]);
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
        if (keyword == "$enddefinitions")
            return until_end(in, "$enddefinitions", line, nullptr);
        std::string words;
        if (!until_end(in, keyword.c_str(), line, &words) ||
            !take_declaration(in, defs, keyword, words, line))
            return false;
    }
}

// Value of a scalar change's first character, or -1 when it is not one.
int scalar_value(char c) {
    switch (c) {
    case '1':
    case 'h':
    case 'H': return 1;
    case '0':
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
    case 'u':
    case 'U':
    case 'w':
    case 'W':
    case 'l':
    case 'L':
    case '-': return 0;
    default: return -1;
    }
}

struct signal_code {
    std::string code;
    uint8_t line_bits; // the capture lines carried by this code
};

// The value changes after the definitions, followed into states of the three lines.
struct dump {
    scanner* in;
    const definitions* defs;
    capture_sink* sink;
    // The codes that carry the wanted lines; one code may carry several channels' values.
    signal_code codes[3];
    int code_count;
    uint8_t state;    // the lines after the changes read so far
    uint8_t reported; // the lines as last reported
    bool any_reported;
    bool have_time;
    uint64_t now; // the last time stamp
};

void follow(dump* d, const capture_lines& wanted) {
    const uint32_t channels[3] = {wanted.di, wanted.cl, wanted.ce};
    for (int bit = 0; bit < 3; ++bit) {
        const std::string& code = d->defs->codes.at(channels[bit]);
        int found = 0;
        while (found < d->code_count && d->codes[found].code != code)
            ++found;
        if (found == d->code_count)
            d->codes[d->code_count++] = {code, 0};
        d->codes[found].line_bits |= static_cast<uint8_t>(1u << bit);
    }
}

// The state of the last time stamp, when it is the first or differs from the last reported.
void report(dump* d) {
    if (!d->any_reported || d->state != d->reported) {
        d->sink->change(d->now, d->state);
        d->reported = d->state;
        d->any_reported = true;
    }
}

// Sets the lines `code` carries to `value`. Returns whether it carries any.
bool set_code(dump* d, std::string_view code, int value) {
    bool ours = false;
    for (int i = 0; i < d->code_count; ++i) {
        if (code == d->codes[i].code) {
            ours = true;
            if (value != 0)
                d->state |= d->codes[i].line_bits;
            else
                d->state &= static_cast<uint8_t>(~d->codes[i].line_bits);
        }
    }
    return ours;
}

// "#<number>": the state reached at the previous time stamp is complete.
bool take_time_stamp(dump* d, std::string_view token, uint64_t line) {
    uint64_t stamp = 0;
    if (!parse_decimal(token.substr(1), &stamp))
        return fail(d->in, line, "expected a time stamp #<number>, not " + quoted(token, 40));
    if (d->have_time && stamp < d->now)
        return fail(d->in, line,
                    "time stamp " + std::to_string(stamp) + " comes after " +
                        std::to_string(d->now));
    if (d->have_time && stamp != d->now)
        report(d);
    d->now = stamp;
    d->have_time = true;
    return true;
}

// "<value><code>", as "1!" or "x#".
bool take_scalar(dump* d, std::string_view token, uint64_t line, int value) {
    std::string_view code = token.substr(1);
    if (code.empty())
        return fail(d->in, line, "value change without a signal code");
    if (!set_code(d, code, value) && d->defs->known.find(code) == d->defs->known.end())
        return fail(d->in, line,
                    "expected a time stamp or a change of a declared signal, not " +
                        quoted(token, 40));
    return true;
}

// A vector or real value ("b0101", "r1.5"): its code follows as the next word. Some tools
// write a 1-bit signal's values as vectors too ("b1 !"): its bit is the last digit.
bool take_vector(dump* d, std::string_view token, uint64_t line) {
    bool vector = token[0] == 'b' || token[0] == 'B';
    int bit = vector ? scalar_value(token.back()) : -1;
    uint64_t value_line = line;
    std::string_view code;
    if (!next_token(d->in, &code, &line))
        return false;
    if (code.empty())
        return fail(d->in, value_line, "value change without a signal code");
    if (d->defs->known.find(code) == d->defs->known.end())
        return fail(d->in, line, "expected the code of a declared signal, not " + quoted(code, 40));
    if (bit >= 0)
        set_code(d, code, bit);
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

bool take_token(dump* d, std::string_view token, uint64_t line) {
    char first = token[0];
    if (first == '#')
        return take_time_stamp(d, token, line);
    int value = scalar_value(first);
    if (value >= 0)
        return take_scalar(d, token, line, value);
    if (first == 'b' || first == 'B' || first == 'r' || first == 'R')
        return take_vector(d, token, line);
    return take_keyword(d, token, line);
}

bool read_changes(dump* d) {
    std::string_view token;
    uint64_t line = 0;
    for (;;) {
        if (!next_token(d->in, &token, &line))
            return false;
        if (token.empty())
            return true;
        if (!take_token(d, token, line))
            return false;
    }
}

} // namespace

bool vcd_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error) {
    scanner in = {file, path, std::string(), 0, 0, false, 1, error};
    definitions defs;
    if (!read_definitions(&in, &defs))
        return false;
    capture_lines wanted = {};
    if (!sink->begin(defs.header, &wanted))
        return true;
    dump d = {};
    d.in = &in;
    d.defs = &defs;
    d.sink = sink;
    follow(&d, wanted);
    bool ok = read_changes(&d);
    report(&d);
    sink->end(d.now, {});
    return ok;
}
