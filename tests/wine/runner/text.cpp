/*
 * Turns program output and files into forms the cases can compare, and into readable text for
 * failure messages. The encoding conversions meet at the code point: UTF-8 is decoded to code
 * points first, then written out as Windows-1252 or UTF-16, and the way back from UTF-16 goes
 * through the same kind of step. Malformed text is replaced, not refused, while a file that cannot
 * be read or written throws, except in the reader that returns an optional. Nothing here keeps
 * state between calls.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

std::string crlf_to_lf(std::string_view data) {
    return replace_all(std::string(data), "\r\n", "\n");
}

// Counts matches that do not overlap. `part` must not be empty, or the search would never move on.
size_t count(std::string_view data, std::string_view part) {
    size_t n = 0;
    for (size_t at = data.find(part); at != std::string_view::npos;
         at = data.find(part, at + part.size()))
        ++n;
    return n;
}

// Text put in is not searched again: with CR LF replaced by LF, CR CR LF becomes CR LF and stays
// so. `from` must not be empty, or `at` would not advance.
std::string replace_all(std::string data, std::string_view from, std::string_view to) {
    std::string result;
    size_t at = 0;
    for (size_t found = data.find(from); found != std::string::npos; found = data.find(from, at)) {
        result.append(data, at, found - at);
        result.append(to);
        at = found + from.size();
    }
    result.append(data, at);
    return result;
}

std::string shown(std::string_view bytes) {
    std::string s = "b'";
    // Unsigned, so that byte 0xe9 prints as \xe9; a negative char would be widened to ffffffe9 and
    // not fit in `hex`.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '\'': s += "\\'"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                s += static_cast<char>(c);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                s += hex;
            }
        }
    }
    return s + "'";
}

std::string shown_head(std::string_view bytes, size_t n) {
    return shown(bytes.substr(0, n));
}

std::string shown_tail(std::string_view bytes, size_t n) {
    return shown(bytes.substr(bytes.size() > n ? bytes.size() - n : 0));
}

// Meant for texts known to differ: for equal ones it still reports a difference, at the byte just
// past their end. When one text is the start of the other, the position is the length of the
// shorter.
std::string first_difference(std::string_view got, std::string_view want) {
    size_t shorter = std::min(got.size(), want.size());
    size_t i = 0;
    while (i < shorter && got[i] == want[i])
        ++i;
    // The excerpt runs from up to 30 bytes before the difference to 30 bytes from it on: a
    // difference at 100 shows bytes 70 to 129, one at 5 shows bytes 0 to 34.
    size_t from = i > 30 ? i - 30 : 0;
    return "output differs at byte " + std::to_string(i) + " (lengths " +
           std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           "): " + shown(got.substr(std::min(from, got.size()), i + 30 - from)) + " instead of " +
           shown(want.substr(std::min(from, want.size()), i + 30 - from));
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, end - at));
        // CR LF is skipped as one end, so it does not leave an empty line between its two bytes;
        // LF LF does give one.
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

namespace {

// Takes any char value and ignores the locale, unlike std::isspace, which is undefined for
// negative values.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !is_space(text[end]))
            ++end;
        // White space at the end of the text leaves `end` equal to `at`, which must not add an
        // empty word.
        if (end > at)
            words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string trimmed(std::string_view text) {
    size_t from = 0;
    size_t to = text.size();
    while (from < to && is_space(text[from]))
        ++from;
    while (to > from && is_space(text[to - 1]))
        --to;
    return std::string(text.substr(from, to - from));
}

// Bytes outside A to Z stay as they are, so UTF-8 or code page text is not damaged.
std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace {

// The code points of Windows-1252's bytes 0x80 to 0x9f (0: the byte is unassigned).
constexpr char32_t cp1252_high[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

// The code points of UTF-8 text; a malformed byte stands for U+FFFD.
std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> points;
    size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes the lead byte announces, or -1 when it cannot start a
        // character: 0xc3 gives 1, 0xe2 gives 2, 0xf0 gives 3, and a stray 0x80 gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text counts as malformed too, which keeps the reads
        // below within bounds.
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
            points.push_back(0xfffd);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5 bits for one continuation byte, 4 for two, 3
        // for three.
        char32_t c = extra == 0 ? b : b & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            ok = ok && (next & 0xc0) == 0x80;
            c = (c << 6) | (next & 0x3f);
        }
        if (!ok) {
            points.push_back(0xfffd);
            // Moves on by one byte only, so a valid character right after a broken lead byte is
            // still decoded.
            ++i;
            continue;
        }
        points.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return points;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Low byte first. Above 0xffff the code point is split into a surrogate pair: 0x1f600 less 0x10000
// is 0xf600, whose upper ten bits give 0xd83d and lower ten 0xde00.
void append_utf16le(std::string& out, char32_t c) {
    auto unit = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xff);
        out += static_cast<char>(u >> 8);
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        unit(0xd800 + ((c - 0x10000) >> 10));
        unit(0xdc00 + ((c - 0x10000) & 0x3ff));
    }
}

} // namespace

std::string to_cp1252(std::string_view utf8) {
    std::string out;
    for (char32_t c : code_points(utf8)) {
        char byte = '?';
        if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
            byte = static_cast<char>(c);
        // Code points 0x80 to 0x9f themselves are not in the table and stay '?'. The test for 0
        // keeps a NUL character from matching an unassigned entry.
        for (int k = 0; k < 32; ++k)
            if (cp1252_high[k] != 0 && cp1252_high[k] == c)
                byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

std::string to_utf16_with_mark(std::string_view utf8) {
    std::string out = "\xff\xfe";
    for (char32_t c : code_points(utf8))
        append_utf16le(out, c);
    return out;
}

std::string from_utf16le(std::string_view utf16) {
    std::string out;
    // Stops before an odd last byte, which is dropped. A byte order mark is not removed: it comes
    // out as U+FEFF in UTF-8.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        char32_t u = static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1])
                                                                << 8;
        if (u >= 0xd800 && u < 0xdc00 && i + 3 < utf16.size()) {
            char32_t low = static_cast<unsigned char>(utf16[i + 2]) |
                           static_cast<unsigned char>(utf16[i + 3]) << 8;
            if (low >= 0xdc00 && low < 0xe000) {
                // Joins the pair, undoing the split in append_utf16le: 0xd83d and 0xde00 give
                // 0x1f600. The extra step over the low half happens only when the pair is
                // complete.
                u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }
        }
        append_utf8(out, u);
    }
    return out;
}

std::string read_file(const std::filesystem::path& path) {
    std::optional<std::string> data = read_or_none(path);
    if (!data)
        throw std::runtime_error("cannot read " + path.string());
    return *data;
}

std::optional<std::string> read_or_none(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // On Linux a directory can be opened as a stream, so it is ruled out separately. An empty file
    // gives an empty string, not nullopt.
    if (!in || std::filesystem::is_directory(path))
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, std::string_view data) {
    // Binary mode keeps line ends exactly as given; an existing file is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
