/*
 * Loads the entries of a saved transfer log, then checks a running decode against them by
 * position, the nth captured against the nth expected. The calls share one expect_comparison and
 * go in order: expect_read, expect_entry per captured entry, expect_end once, then expect_same or
 * expect_report. The first mismatch is latched, and after it only the count of captured entries
 * moves on. Without expect_end, a capture that stops short would pass as the same.
 */
#include "expect.h"

#include "readers/text_lines.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// "transfer 3, writes 466-659: address 0x41, ...": what follows the positions, or the whole
// line for one that is no entry.
std::string_view without_positions(std::string_view entry) {
    // The first ": " splits the line and the colon is kept: "transfer 3, writes 466-659: address
    // 0x41" gives ": address 0x41", so neither the number nor the range is compared.
    size_t colon = entry.find(": ");
    return colon == std::string_view::npos ? entry : entry.substr(colon);
}

// The first word tells the entries apart from each other ("transfer" or "no transfer").
bool same_entry(std::string_view a, std::string_view b) {
    return a.starts_with("no ") == b.starts_with("no ") &&
           without_positions(a) == without_positions(b);
}

bool is_entry(std::string_view line) {
    return (line.starts_with("transfer ") || line.starts_with("no transfer, ")) &&
           line.find(": ") != std::string_view::npos;
}

// Lines a log may hold besides its entries: its end, and the decoder's timing breaches.
bool is_other_line(std::string_view line) {
    return line.starts_with("end after ") ||
           ((line.starts_with("transfer ") || line.starts_with("no transfer")) &&
            line.find(", timing: ") != std::string_view::npos);
}

const char* plural(uint64_t count) {
    return count == 1 ? "" : "s";
}

} // namespace

bool expect_read(const char* path, expect_comparison* comparison, std::string* error) {
    *comparison = {};
    comparison->path = path;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    text_lines lines;
    text_lines_start(&lines, file, path);
    std::string_view line;
    bool ok = true;
    while (ok && text_lines_next(&lines, &line, error)) {
        // This test must come before is_entry: ", timing: " itself contains ": ", so a timing line
        // could otherwise be stored as an expected entry.
        if (is_other_line(line))
            continue;
        if (is_entry(line)) {
            comparison->expected.emplace_back(line);
            continue;
        }
        *error = text_lines_fault(&lines, "not a line of a transfer log");
        ok = false;
    }
    // The loop also stops with ok still true when text_lines_next returns false, so the error text
    // tells a failed read from the end. It is not cleared in this function: pass it in empty.
    ok = ok && error->empty();
    text_lines_close(&lines);
    std::fclose(file);
    return ok;
}

void expect_entry(expect_comparison* comparison, const std::string& entry) {
    uint64_t index = comparison->captured++;
    if (comparison->differs)
        return;
    if (index < comparison->expected.size() &&
        same_entry(comparison->expected[static_cast<size_t>(index)], entry)) {
        ++comparison->same;
        return;
    }
    comparison->differs = true;
    // With 3 expected entries, a fourth captured one has index 3 and leaves this empty, which the
    // report prints as the log's end.
    comparison->expected_entry =
        index < comparison->expected.size() ? comparison->expected[static_cast<size_t>(index)] : "";
    comparison->captured_entry = entry;
}

void expect_end(expect_comparison* comparison) {
    if (comparison->differs || comparison->captured >= comparison->expected.size())
        return;
    comparison->differs = true;
    // No difference so far means captured entries all matched, so this index is the first one not
    // reached: 5 expected and 3 captured picks expected[3], reported as transfer 4.
    comparison->expected_entry = comparison->expected[static_cast<size_t>(comparison->captured)];
    comparison->captured_entry = "";
}

bool expect_same(const expect_comparison& comparison) {
    return !comparison.differs;
}

void expect_report(const expect_comparison& c, const char* program, std::FILE* out) {
    const char* path = c.path.c_str();
    uint64_t expected = c.expected.size();
    if (!c.differs) {
        std::fprintf(out, "%s: %s: all %" PRIu64 " transfer%s the same\n", program, path, expected,
                     plural(expected));
        return;
    }
    // This ordinal counts "no transfer" entries too, so it can differ from the number printed in
    // the entry.
    std::fprintf(out, "%s: %s: transfer %" PRIu64 " differs\n", program, path, c.same + 1);
    std::fprintf(out, "  expected: %s\n",
                 c.expected_entry.empty() ? "(none: the log ends)" : c.expected_entry.c_str());
    std::fprintf(out, "  capture:  %s\n",
                 c.captured_entry.empty() ? "(none: the capture ends)" : c.captured_entry.c_str());
    std::fprintf(out,
                 "%s: %s: %" PRIu64 " transfer%s expected, %" PRIu64 " in the capture, %" PRIu64
                 " the same before the first difference\n",
                 program, path, expected, plural(expected), c.captured, c.same);
}
