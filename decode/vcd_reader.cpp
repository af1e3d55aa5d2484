/*
 * Turns a value change dump into states of the CE, CL and DI lines for the decoder. A scanner cuts
 * the file into words out of a buffer it refills as it goes. The definitions are read first and
 * give the time scale and the one-bit variables, which are offered to capture_begin as channels.
 * The channels it picks are mapped back to their signal codes, then the rest of the file is walked
 * once, folding value changes into one state byte that goes to capture_change when time moves on.
 * A failure leaves its message in the caller's error string and returns false.
 */
#include "vcd_reader.h"

#include "capture.h"
#include "numbers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace {

// Large reads keep the cost per value change to the scanning alone.
constexpr size_t chunk_size = 1 << 20;

// The unread bytes are buffer[pos, end); what lies behind end is left over or not yet filled. The
// path and the error string belong to the caller of vcd_read and must outlive the scanner.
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

// Returns false whatever the message, so that a caller can report and give up in one statement.
// The line is passed in because in->line may already have moved past the word at fault.
bool fail(scanner* in, uint64_t line, const std::string& message) {
    *in->error = std::string(in->path) + ":" + std::to_string(line) + ": " + message;
    return false;
}

// Reads errno, so nothing that could change it may come between the failed call and this one.
bool fail_io(scanner* in) {
    *in->error = std::string(in->path) + ": " + std::strerror(errno);
    return false;
}

// Up to 40 characters of a word, quoted, control characters shown as '?'.
std::string shown(std::string_view word) {
    // A word of 41 characters shows its first 40, then three dots. The casts below keep bytes from
    // 0x80 up from comparing as negative where char is signed.
    std::string text = "\"";
    for (char c : word.substr(0, 40))
        text.push_back(static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f
                           ? '?'
                           : c);
    return text + (word.size() > 40 ? "...\"" : "\"");
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Moves what is left of the buffer to its start and reads more behind it.
bool refill(scanner* in) {
    // Reaching the end is no failure: callers look at at_eof themselves to tell that nothing more
    // will come.
    if (in->at_eof)
        return true;
    size_t left = in->end - in->pos;
    if (left > 0 && in->pos > 0)
        std::memmove(in->buffer.data(), in->buffer.data() + in->pos, left);
    in->pos = 0;
    in->end = left;
    // The buffer only grows. It passes one chunk when unread bytes are carried over, so a word
    // longer than a chunk still ends up in one piece.
    if (in->buffer.size() < left + chunk_size)
        in->buffer.resize(left + chunk_size);
    // A short count means the end or an error, and ferror tells which. A file of exactly one chunk
    // takes a second read, which gets 0 bytes, before at_eof is set.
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
    // Loops because the white space may run through the end of the buffer, which must then be
    // refilled before a word is found.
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
    // pos stays on the word's first byte while i looks for its end, since refill discards
    // everything before pos.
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
        // refill moved the word to offset 0, so the scan goes on behind the part already looked
        // at.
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
        // An unclosed section swallows the rest of the file, so the error names the line where the
        // keyword stood and not the last line.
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
    // With the spaces gone, "10 ps" and "10ps" are the same: two digits, then the unit "ps",
    // giving 10 / 1000000000000 seconds.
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

struct signal_code {
    std::string code;
    uint8_t line_bits; // the capture lines carried by this code
};

// Entry i of codes belongs to entry i of header.channels. The std::less<> of the set allows a
// lookup by string_view without building a string.
struct definitions {
    capture_header header;
    std::vector<std::string> codes;           // by channel number
    std::set<std::string, std::less<>> known; // every declared code, of any variable
};

bool read_definitions(scanner* in, definitions* defs) {
    defs->header.unit = capture_unit::time;
    // 0/1 stands for no time base and remains when the file has no $timescale.
    defs->header.period_num = 0;
    defs->header.period_den = 1;
    defs->header.wired = false;
    defs->header.wiring = {};
    std::vector<std::string> scopes;
    std::string_view token;
    uint64_t line = 0;
    bool first = true;
    for (;;) {
        if (!next_token(in, &token, &line))
            return false;
        if (token.empty()) {
            if (first) {
                *in->error = std::string(in->path) + ": empty file";
                return false;
            }
            return fail(in, line, "the file ends before $enddefinitions");
        }
        if (token[0] != '$')
            return fail(in, line,
                        "expected a VCD keyword ($timescale, $scope, $var, $enddefinitions ...), "
                        "not " +
                            shown(token));
        first = false;
        // A copy, because reading on to $end can move the buffer that token points into.
        std::string keyword(token);
        if (keyword == "$enddefinitions")
            return until_end(in, "$enddefinitions", line, nullptr);
        std::string words;
        if (!until_end(in, keyword.c_str(), line, &words))
            return false;
        if (keyword == "$timescale") {
            if (!parse_timescale(words, &defs->header.period_num, &defs->header.period_den))
                return fail(in, line,
                            "expected a time scale such as 1ns or 10 ps, not \"" + words + "\"");
        } else if (keyword == "$scope") {
            // "module top" leaves "top": the scope's type is dropped.
            size_t space = words.find(' ');
            scopes.push_back(space == std::string::npos ? words : words.substr(space + 1));
        } else if (keyword == "$upscope") {
            if (scopes.empty())
                return fail(in, line, "$upscope without $scope");
            scopes.pop_back();
        } else if (keyword == "$var") {
            // type size code reference [bit select]
            std::vector<std::string> parts;
            size_t start = 0;
            // The comparison includes the end so that empty text still gives one part, an empty
            // one, which the count below refuses.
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
            // Wider variables are recorded too, although they become no channel: their changes
            // appear among the values and must be recognised to be passed over.
            defs->known.insert(parts[2]);
            if (size != 1)
                continue;
            std::string name;
            // Inside scopes top and bus, "wire 1 ! D [3]" becomes the channel "top.bus.D[3]".
            for (const std::string& scope : scopes)
                name += scope + ".";
            name += parts[3];
            for (size_t i = 4; i < parts.size(); ++i)
                name += parts[i];
            defs->header.channels.push_back(name);
            defs->codes.push_back(parts[2]);
        }
        // $date, $version, $comment and others carry nothing the decoder needs.
    }
}

// Value of a scalar change's first character, or -1 when it is not one.
int scalar_value(char c) {
    // Unknown, high-impedance and weak low values all count as low. The letters that open vector
    // and real values give -1, which lets vcd_read test for them afterwards.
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

} // namespace

bool vcd_read(const char* path, std::string* error) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    scanner in = {file, path, std::string(), 0, 0, false, 1, error};
    definitions defs;
    if (!read_definitions(&in, &defs)) {
        std::fclose(file);
        return false;
    }
    capture_lines wanted = {};
    // A refusal by capture_begin ends the reading without an error, and without a call to
    // capture_end.
    if (!capture_begin(defs.header, &wanted)) {
        std::fclose(file);
        return true;
    }
    // The codes that carry the wanted lines; one code may carry several channels' values.
    signal_code codes[3];
    int code_count = 0;
    const uint32_t channels[3] = {wanted.di, wanted.cl, wanted.ce};
    // Bit 0 of a state is DI, bit 1 CL and bit 2 CE. If DI and CL share the code "!", it gets one
    // entry with line_bits 3, and one change moves both lines.
    for (int bit = 0; bit < 3; ++bit) {
        const std::string& code = defs.codes.at(channels[bit]);
        int found = 0;
        while (found < code_count && codes[found].code != code)
            ++found;
        if (found == code_count)
            codes[code_count++] = {code, 0};
        codes[found].line_bits |= static_cast<uint8_t>(1u << bit);
    }

    // Lines start low and stay so until the file gives them a value.
    uint8_t state = 0;
    uint8_t reported = 0;
    bool have_time = false;
    bool any_reported = false;
    uint64_t now = 0;
    bool ok = true;
    std::string_view token;
    uint64_t line = 0;
    for (;;) {
        if (!next_token(&in, &token, &line)) {
            ok = false;
            break;
        }
        if (token.empty())
            break;
        char first = token[0];
        if (first == '#') {
            uint64_t stamp = 0;
            if (!parse_decimal(token.substr(1), &stamp)) {
                ok = fail(&in, line, "expected a time stamp #<number>, not " + shown(token));
                break;
            }
            if (have_time && stamp < now) {
                ok = fail(&in, line,
                          "time stamp " + std::to_string(stamp) + " comes after " +
                              std::to_string(now));
                break;
            }
            // The state is reported only once a different time stamp shows that the old one is
            // complete. In "#5 1! 0! #9" a line that was low ends low again, so nothing is
            // reported for 5. The first state goes out even if it is all low. Values placed before
            // the first stamp count from that stamp.
            if (have_time && stamp != now && (!any_reported || state != reported)) {
                capture_change(now, state);
                reported = state;
                any_reported = true;
            }
            now = stamp;
            have_time = true;
            continue;
        }
        int value = scalar_value(first);
        if (value >= 0) {
            std::string_view code = token.substr(1);
            if (code.empty()) {
                ok = fail(&in, line, "value change without a signal code");
                break;
            }
            bool ours = false;
            for (int i = 0; i < code_count; ++i) {
                if (code == codes[i].code) {
                    ours = true;
                    if (value != 0)
                        state |= codes[i].line_bits;
                    else
                        state &= static_cast<uint8_t>(~codes[i].line_bits);
                }
            }
            // The set is searched only for codes that are not wanted, which keeps the wanted
            // lines' changes on the short path.
            if (!ours && defs.known.find(code) == defs.known.end()) {
                ok = fail(&in, line,
                          "expected a time stamp or a change of a declared signal, not " +
                              shown(token));
                break;
            }
            continue;
        }
        if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
            // A vector or real value: its code follows as the next word. Some tools write a
            // 1-bit signal's values as vectors too ("b1 !"): its bit is the last digit.
            bool vector = first == 'b' || first == 'B';
            // The digit has to be taken now, since reading the code replaces token. "b1" gives 1;
            // a real value gives -1, and its code is then checked but changes no line.
            int bit = vector ? scalar_value(token.back()) : -1;
            uint64_t value_line = line;
            if (!next_token(&in, &token, &line)) {
                ok = false;
                break;
            }
            if (token.empty()) {
                ok = fail(&in, value_line, "value change without a signal code");
                break;
            }
            if (defs.known.find(token) == defs.known.end()) {
                ok = fail(&in, line, "expected the code of a declared signal, not " + shown(token));
                break;
            }
            for (int i = 0; i < code_count && bit >= 0; ++i) {
                if (token == codes[i].code) {
                    if (bit != 0)
                        state |= codes[i].line_bits;
                    else
                        state &= static_cast<uint8_t>(~codes[i].line_bits);
                }
            }
            continue;
        }
        // The text of a comment is skipped as a whole, or its words would be taken for value
        // changes.
        if (token == "$comment") {
            if (!until_end(&in, "$comment", line, nullptr)) {
                ok = false;
                break;
            }
            continue;
        }
        // These only bracket value changes, which are read like any others, so the keyword and its
        // $end are dropped.
        if (token == "$dumpvars" || token == "$dumpall" || token == "$dumpon" ||
            token == "$dumpoff" || token == "$end")
            continue;
        ok = fail(&in, line,
                  "expected a time stamp, a value change or a keyword, not " + shown(token));
        break;
    }
    // No later stamp follows to push out the last state, so it is reported here. This also runs
    // after an error in the values: what was read up to the bad word is delivered and closed
    // before false is returned.
    if (!any_reported || state != reported)
        capture_change(now, state);
    capture_end(now, 0);
    std::fclose(file);
    return ok;
}
