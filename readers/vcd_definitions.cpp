#include "vcd_definitions.h"

#include "numbers.h"
#include "quoted.h"

#include <string_view>

namespace vcd {

namespace {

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

} // namespace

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

} // namespace vcd
