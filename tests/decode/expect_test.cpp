// --expect's comparison on small logs: what counts as the same transfer, where the first
// difference is said to lie, and which files are no transfer log.
#include "decode/expect.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The entries are written out in full because the comparison works on the text of a log line. This
// one and the next are latched; `cut` stops at 40 bits and carries two anomalies, so that one of
// them can be taken away.
const std::string one = "transfer 1, writes 27-220: address 0x41, 64 bits, DD 0, display 00 00 "
                        "00 00 00 00 0, fixed 0, control 0x20 (port count 0, bit 5 1, second "
                        "flag 0, osc stop 0): latched";
const std::string two = "transfer 2, writes 246-439: address 0x41, 64 bits, DD 1, display 00 ff "
                        "00 00 00 00 0, fixed 0, control 0x00: latched";
const std::string cut = "transfer 3, writes 466-600: address 0x41, 40 bits: not latched; bit "
                        "count not 64, CE still high at release";
// The closing line is part of a log but no transfer: three entries are expected from this text,
// not four.
const std::string log_of_three = one + "\n" + two + "\n" + cut + "\n" +
                                 "end after 600 writes: 3 transfers, 2 latched; anomalies: bit "
                                 "count not 64 (1), CE still high at release (1); ignored "
                                 "accesses: 0\n";

// `entry` with its positions as a capture at 1 GHz would give them.
std::string in_samples(const std::string& entry, const char* positions) {
    // Keeps the text before ", writes " and the text from the first ": " on, with the new
    // positions in between: "transfer 1, writes 27-220: address" becomes "transfer 1, samples
    // 27000-220000: address". The entry must hold both marks, as `substr` throws when it is given
    // a position that was not found.
    return entry.substr(0, entry.find(", writes ")) + ", samples " + positions +
           entry.substr(entry.find(": "));
}

TEST(Expect, ComparesEachTransferPositionsAside) {
    const std::string c1 = in_samples(one, "27000-220000");
    const std::string c2 = in_samples(two, "246000-439000");
    const std::string c3 = in_samples(cut, "466000-600000");
    std::string other_byte = c2;
    // The replacement is as long as what it replaces, so a single digit of the second display byte
    // changes.
    other_byte.replace(other_byte.find("00 ff"), 5, "00 fe");
    // Cuts the second anomaly off the end and leaves "bit count not 64" in place.
    std::string other_anomalies = c3.substr(0, c3.find(", CE still high"));
    // Entries are compared by position, with no attempt to line them up again after a gap: with
    // the second transfer missing, the third is held against it and both are reported. An empty
    // string stands for the side that has run out of entries.
    struct {
        const char* what;
        std::vector<std::string> capture;
        bool same;
        uint64_t before; // the same before the first difference
        std::string expected_entry, captured_entry;
    } cases[] = {
        {"the same, anomalies included", {c1, c2, c3}, true, 3, "", ""},
        {"a display byte differs", {c1, other_byte, c3}, false, 1, two, other_byte},
        {"an anomaly missing", {c1, c2, other_anomalies}, false, 2, cut, other_anomalies},
        {"a transfer missing at the end", {c1, c2}, false, 2, cut, ""},
        {"a transfer missing in between", {c1, c3}, false, 1, two, c3},
        {"an extra transfer", {c1, c2, c3, c1}, false, 3, "", c1},
        {"no transfer at all", {}, false, 0, one, ""},
    };
    std::string path = write_scratch_file("three.log", log_of_three);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh comparison for each case, so that no count or difference carries over from the
        // case before.
        expect_comparison comparison;
        std::string error;
        ASSERT_TRUE(expect_read(path.c_str(), &comparison, &error)) << error;
        for (const std::string& entry : c.capture)
            expect_entry(&comparison, entry);
        // Needed after the last entry: a transfer missing at the end shows up just when the
        // capture is known to be complete.
        expect_end(&comparison);
        EXPECT_EQ(expect_same(comparison), c.same);
        // `same` stops at the first difference while `captured` goes on counting: with the
        // differing display byte they are 1 and 3.
        EXPECT_EQ(comparison.same, c.before);
        EXPECT_EQ(comparison.captured, c.capture.size());
        // Both entries are reported as they were given, the expected one with its writes and the
        // captured one with its samples.
        EXPECT_EQ(comparison.expected_entry, c.expected_entry);
        EXPECT_EQ(comparison.captured_entry, c.captured_entry);
    }
}

TEST(Expect, ReportsTheFirstDifferenceWithBothLinesThenTheCounts) {
    std::string path = write_scratch_file("report.log", log_of_three);
    expect_comparison comparison;
    std::string error;
    ASSERT_TRUE(expect_read(path.c_str(), &comparison, &error)) << error;
    // Just the first of the three transfers is given, so the difference lies at transfer 2 and the
    // capture's side has no line to show.
    expect_entry(&comparison, in_samples(one, "27000-220000"));
    expect_end(&comparison);
    // The buffer is zeroed and the stream is given one byte less than its size, so the text ends
    // in a null byte however much is written.
    char buffer[4096] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    expect_report(comparison, "lc75824-decode", out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer),
              "lc75824-decode: " + path + ": transfer 2 differs\n  expected: " + two +
                  "\n  capture:  (none: the capture ends)\nlc75824-decode: " + path +
                  ": 3 transfers expected, 1 in the capture, 1 the same before the first "
                  "difference\n");
}

TEST(Expect, NamesALogItCannotRead) {
    struct {
        const char* what;
        const char* content; // nullptr: no such file
        std::string message; // after the path
    } cases[] = {
        {"no such file", nullptr, ": No such file or directory"},
        {"a capture, not a log", "CE,CL,DI\n0,0,0\n", ":1: not a line of a transfer log"},
        {"a foreign line after the entries",
         "transfer 1, writes 1-2: address 0x41, 1 bits: not "
         "latched\nhello\n",
         ":2: not a line of a transfer log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = testing::TempDir() + "decode_expect_missing.log";
        // Removes a file left by an earlier run; the first case needs the path to lead nowhere.
        std::remove(path.c_str());
        if (c.content != nullptr)
            path = write_scratch_file("bad.log", c.content);
        expect_comparison comparison;
        std::string error;
        EXPECT_FALSE(expect_read(path.c_str(), &comparison, &error));
        EXPECT_EQ(error, path + c.message);
    }
}

TEST(Expect, TakesAnEmptyLogAndTheDecodersTimingLines) {
    std::string path =
        write_scratch_file("timing.log", one + "\ntransfer 1, timing: cl-high 40 ns (min "
                                               "100 ns) at 5000\nend after 220 writes: 1 "
                                               "transfers\n");
    expect_comparison comparison;
    std::string error;
    ASSERT_TRUE(expect_read(path.c_str(), &comparison, &error)) << error;
    // The timing line and the closing line are accepted but add no entry, so just the transfer
    // itself is left.
    EXPECT_EQ(comparison.expected, std::vector<std::string>{one});
    path = write_scratch_file("empty.log", "");
    // The same comparison is read into again. The entry from the first log has to be gone by then,
    // or the empty capture would be found one transfer short.
    ASSERT_TRUE(expect_read(path.c_str(), &comparison, &error)) << error;
    expect_end(&comparison);
    EXPECT_TRUE(expect_same(comparison));
}

} // namespace
