// The VCD reader surveying every channel before the sink names the lines: the channels' levels
// it reports, where it asks next(), and the lines it reports once the sink names them, against a
// plain read of the same lines.
#include "readers/vcd_reader.h"
#include "recorder.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using channel_changes = std::vector<recorded_channel_change>;
using changes = std::vector<recorded_change>;

constexpr uint32_t all_along = std::numeric_limits<uint32_t>::max();

struct survey_case {
    const char* file; // names the case too
    std::string content;
    // Every channel change of the survey to the end, ordered by position and channel (the
    // reader may give one position's in any order); unchecked when empty.
    channel_changes surveyed;
    std::vector<capture_lines> lines; // each switched to after several next() calls
};

std::string header(const std::string& vars) {
    return "$timescale 1ns $end\n$scope module top $end\n" + vars +
           "$upscope $end\n$enddefinitions $end\n";
}

// Many positions past the reader's first block: three wires and a 2-bit bus, toggled in a
// fixed pseudo-random order.
std::string long_dump() {
    std::string body = header("$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
                              "$var wire 1 # c $end\n$var wire 2 $ pair [1:0] $end\n");
    uint32_t seed = 12345;
    for (int stamp = 0; stamp < 20000; ++stamp) {
        body += "#" + std::to_string(stamp * 7) + "\n";
        seed = seed * 1103515245 + 12345;
        const char* scalars[] = {"!", "\"", "#"};
        body += std::string((seed >> 16) & 1 ? "1" : "0") + scalars[(seed >> 20) % 3] + "\n";
        if ((seed >> 24) % 4 == 0)
            body +=
                "b" + std::to_string((seed >> 26) & 1) + std::to_string((seed >> 27) & 1) + " $\n";
    }
    return body;
}

const survey_case cases[] = {
    {"wires.vcd",
     header("$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 1 # c $end\n"
            "$var wire 1 $ d $end\n") +
         "$dumpvars\n1!\n0\"\n$end\n#0\n1#\n#5\n0!\n1\"\n#5\n1$\n#12\n0#\n#20\n1!\n0!\n",
     {{0, 0, true},
      {0, 1, false},
      {0, 2, true},
      {0, 3, false},
      {5, 0, false},
      {5, 1, true},
      {5, 3, true},
      {12, 2, false}},
     {{0, 1, 2}, {3, 2, 0}}},
    // The lines on the bits of a bus, written short (extended with 0 or x) and as x.
    {"bus.vcd",
     header("$var wire 1 ! clk $end\n$var reg 3 \" lines [2:0] $end\n") +
         "#0\n$dumpvars\n0!\nb101 \"\n$end\n#10\n1!\nb1 \"\n#20\nb110 \"\n0!\n#30\nbx1 \"\n"
         "#40\nb0 \"\n",
     {{0, 0, false},
      {0, 1, true},
      {0, 2, false},
      {0, 3, true},
      {10, 0, true},
      {10, 1, false},
      {20, 0, false},
      {20, 1, true},
      {20, 2, true},
      {20, 3, false},
      {30, 1, false},
      {30, 2, false},
      {30, 3, true},
      {40, 3, false}},
     {{1, 2, 3}, {3, 0, 1}}},
    // Two names of one wire, two of one 2-bit vector, a scalar value of the vector.
    {"shared.vcd",
     header("$var wire 1 ! ce $end\n$var wire 1 ! ce_probe $end\n$var wire 1 \" cl $end\n"
            "$var wire 2 # pair [1:0] $end\n$var wire 2 # pair_copy [1:0] $end\n") +
         "#0\n0! 0\" b00 #\n#1\n1! b10 #\n#2\n1\"\n#3\nb01 # 0!\n#4\nb11 #\n#5\n0#\n",
     {{0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 3, false}, {0, 4, false}, {0, 5, false},
      {0, 6, false}, {1, 0, true},  {1, 1, true},  {1, 3, true},  {1, 5, true},  {2, 2, true},
      {3, 0, false}, {3, 1, false}, {3, 3, false}, {3, 4, true},  {3, 5, false}, {3, 6, true},
      {4, 3, true},  {4, 5, true},  {5, 3, false}, {5, 4, false}, {5, 5, false}, {5, 6, false}},
     {{1, 2, 6}, {0, 4, 5}}},
    // x and z low: a change between them and 0 is none.
    {"unknown.vcd",
     header("$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 1 # c $end\n") +
         "#0\nx! z\" 1#\n#1\n1! 0\"\n#2\nx#\n#3\nz!\n#4\n0! 1# 1\"\n",
     {{0, 0, false},
      {0, 1, false},
      {0, 2, true},
      {1, 0, true},
      {2, 2, false},
      {3, 0, false},
      {4, 1, true},
      {4, 2, true}},
     {{0, 1, 2}, {2, 0, 1}}},
    // One time stamp of many changes, some undone within it, a comment among them.
    {"many.vcd",
     header("$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 1 # c $end\n"
            "$var wire 1 $ d $end\n$var wire 1 % e $end\n$var wire 1 & f $end\n") +
         "#0\n0! 0\" 0# 0$ 0% 0&\n#100\n1! 1\" 1# 1$ 1% 1& 0! 0\" 1! $comment mid $end 0#\n"
         "#200\n$dumpall 0$ 0% 0& $end\n",
     {{0, 0, false},
      {0, 1, false},
      {0, 2, false},
      {0, 3, false},
      {0, 4, false},
      {0, 5, false},
      {100, 0, true},
      {100, 3, true},
      {100, 4, true},
      {100, 5, true},
      {200, 3, false},
      {200, 4, false},
      {200, 5, false}},
     {{0, 3, 5}, {1, 2, 0}}},
    // Values and no time stamp: one position, 0.
    {"no_time.vcd",
     header("$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 1 # c $end\n") +
         "$dumpvars 1! 0\" z# $end\n",
     {{0, 0, true}, {0, 1, false}, {0, 2, false}},
     {{0, 1, 2}}},
    {"long.vcd", long_dump(), {}, {{0, 1, 3}, {4, 2, 0}}},
};

// The capture's positions: its distinct time stamps in order, or the one position 0 of a dump
// without any.
std::vector<uint64_t> positions_of(const std::string& content) {
    std::vector<uint64_t> stamps;
    std::istringstream words(content);
    std::string word;
    while (words >> word) {
        // Not a code "#" either.
        if (word[0] != '#' || word.size() == 1)
            continue;
        uint64_t stamp = std::stoull(word.substr(1));
        if (stamps.empty() || stamps.back() != stamp)
            stamps.push_back(stamp);
    }
    if (stamps.empty())
        stamps.push_back(0);
    return stamps;
}

recording read(const std::string& path, const survey_script& script, const channel_map& map = {}) {
    recorder rec(map, script);
    std::string error;
    EXPECT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    return rec.recorded();
}

channel_map by_number(const capture_lines& lines) {
    return {{std::to_string(lines.ce), false},
            {std::to_string(lines.cl), false},
            {std::to_string(lines.di), false}};
}

channel_changes by_position_and_channel(channel_changes list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.position != b.position ? a.position < b.position : a.channel < b.channel;
    });
    return list;
}

// The switch counts tried: every one for a short capture, a spread for a long one.
std::vector<uint32_t> switch_counts(size_t positions) {
    if (positions <= 12) {
        std::vector<uint32_t> all;
        for (uint32_t k = 1; k <= positions + 1; ++k)
            all.push_back(k);
        return all;
    }
    auto n = static_cast<uint32_t>(positions);
    return {1, 2, 3, n / 3, n / 2, n - 1, n, n + 1};
}

TEST(VcdSurvey, ReportsEveryChannelAtTheFirstPositionThenItsTogglesAskingBetweenPositions) {
    for (const survey_case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = write_scratch_file(c.file, c.content);
        std::vector<uint64_t> positions = positions_of(c.content);
        recording r = read(path, {all_along, capture_next::survey, {}});
        if (!c.surveyed.empty()) {
            EXPECT_EQ(by_position_and_channel(r.channel_changes), c.surveyed);
        }
        EXPECT_TRUE(r.changes.empty());
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.end_position, positions.back());
        // Once before the first position, then before each later one: after every change of
        // the positions before it and none of its own.
        ASSERT_EQ(r.asked_after.size(), positions.size());
        size_t before = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            while (before < r.channel_changes.size() &&
                   r.channel_changes[before].position < positions[i])
                ++before;
            EXPECT_EQ(r.asked_after[i], before) << "ask " << i;
        }
        // Every channel at the first position, once.
        size_t channels = r.header.channels.size();
        ASSERT_GE(r.channel_changes.size(), channels);
        for (size_t i = 0; i < channels; ++i)
            EXPECT_EQ(r.channel_changes[i].position, positions.front());
        auto first = by_position_and_channel(
            channel_changes(r.channel_changes.begin(),
                            r.channel_changes.begin() + static_cast<std::ptrdiff_t>(channels)));
        for (size_t i = 0; i < channels; ++i)
            EXPECT_EQ(first[i].channel, i);
    }
}

// A plain read's changes with the unknown flags of those before `from` dropped (a survey's
// levels have none), and a change that then repeats the one before it left out.
changes known_before(const changes& plain, uint64_t from) {
    changes out;
    for (recorded_change change : plain) {
        if (change.position < from) {
            change.lines &= capture_lines_known;
            if (!out.empty() && out.back().lines == change.lines)
                continue;
        }
        out.push_back(change);
    }
    return out;
}

TEST(VcdSurvey, GoesOnWithTheNamedLinesAsAPlainReadOfThemWouldFromWhereItStands) {
    for (const survey_case& c : cases) {
        std::string path = write_scratch_file(c.file, c.content);
        std::vector<uint64_t> positions = positions_of(c.content);
        for (const capture_lines& lines : c.lines) {
            recording plain = read(path, {}, by_number(lines));
            ASSERT_TRUE(plain.begun && plain.ended) << c.file << plain.refusal;
            for (uint32_t k : switch_counts(positions.size())) {
                SCOPED_TRACE(std::string(c.file) + " lines " + std::to_string(lines.ce) + "," +
                             std::to_string(lines.cl) + "," + std::to_string(lines.di) +
                             " switched at next() " + std::to_string(k + 1));
                recording r = read(path, {k, capture_next::lines, lines});
                uint64_t from =
                    k < positions.size() ? positions[k] : std::numeric_limits<uint64_t>::max();
                changes whole = surveyed_lines(r, lines);
                for (const recorded_change& change : r.changes)
                    EXPECT_GE(change.position, from);
                whole.insert(whole.end(), r.changes.begin(), r.changes.end());
                EXPECT_EQ(whole, known_before(plain.changes, from));
                EXPECT_EQ(r.asked_after.size(), std::min<size_t>(k + 1, positions.size()));
                EXPECT_TRUE(r.ended);
                EXPECT_EQ(r.end_position, plain.end_position);
            }
        }
    }
}

TEST(VcdSurvey, StopsWhereTheSinkSaysWithoutAnEnd) {
    for (const survey_case& c : cases) {
        std::string path = write_scratch_file(c.file, c.content);
        std::vector<uint64_t> positions = positions_of(c.content);
        recording whole = read(path, {all_along, capture_next::survey, {}});
        // At the first next(), before any position, with lines named at begin().
        recording at_once = read(path, {0, capture_next::stop, {}}, by_number(c.lines.front()));
        EXPECT_TRUE(at_once.begun) << c.file;
        EXPECT_FALSE(at_once.ended) << c.file;
        EXPECT_TRUE(at_once.changes.empty()) << c.file;
        EXPECT_TRUE(at_once.channel_changes.empty()) << c.file;
        for (uint32_t k : switch_counts(positions.size())) {
            if (k >= positions.size())
                continue;
            SCOPED_TRACE(std::string(c.file) + " stopped at next() " + std::to_string(k + 1));
            recording r = read(path, {k, capture_next::stop, {}});
            EXPECT_FALSE(r.ended);
            EXPECT_TRUE(r.changes.empty());
            EXPECT_EQ(r.asked_after.size(), k + 1);
            channel_changes before;
            for (const recorded_channel_change& change : whole.channel_changes)
                if (change.position < positions[k])
                    before.push_back(change);
            EXPECT_EQ(r.channel_changes, before);
        }
    }
}

TEST(VcdSurvey, StopsAtAFaultAsAPlainReadDoesAndEndsTheCapture) {
    const std::string vars = "$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
                             "$var wire 1 # c $end\n$var wire 2 $ pair [1:0] $end\n";
    const struct {
        const char* file;
        const char* body;
        const char* message;   // what the error ends with
        channel_changes later; // after every channel low at 0
        uint64_t end;
    } faults[] = {
        {"survey_backwards.vcd",
         "#0\n0!\n#10\n1\"\n#5\n0\"\n",
         "13: time stamp 5 comes after 10",
         {{10, 1, true}},
         10},
        {"survey_garbage.vcd",
         "#0\n0!\n#10\nb1 $\nhello\n",
         "13: expected a time stamp or a change of a declared signal, not \"hello\"",
         {{10, 4, true}},
         10},
        {"survey_undeclared.vcd",
         "#0\n0!\n#10\nb10 %\n",
         "12: expected the code of a declared signal, not \"%\"",
         {},
         10},
        {"survey_cut.vcd",
         "#0\n0!\n#10\n1\"\n#20\n1",
         "14: value change without a signal code",
         {{10, 1, true}},
         20},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.file);
        std::string path = write_scratch_file(fault.file, header(vars) + fault.body);
        recorder rec({}, {all_along, capture_next::survey, {}});
        std::string error;
        EXPECT_FALSE(read_path(vcd_read, path, &rec, &error));
        EXPECT_TRUE(error.ends_with(fault.message)) << error;
        const recording& r = rec.recorded();
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.end_position, fault.end);
        channel_changes expected;
        for (uint32_t channel = 0; channel < 5; ++channel)
            expected.push_back({0, channel, false});
        expected.insert(expected.end(), fault.later.begin(), fault.later.end());
        EXPECT_EQ(r.channel_changes, expected);
    }
}

// A line state list without the unknown flags, a state that repeats the one before it left out:
// what a survey's levels can tell of any capture.
changes known_only(const changes& list) {
    return known_before(list, std::numeric_limits<uint64_t>::max());
}

// The fuzz corpus's files, whatever they hold: a survey ends, fails or switches exactly as a
// plain read of the same lines does.
TEST(VcdSurvey, AgreesWithAPlainReadOnTheFuzzCorpus) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VCD_CORPUS_DIR))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    size_t compared = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        recorder named_lines;
        std::string plain_error;
        bool plain_ok = read_path(vcd_read, file.string(), &named_lines, &plain_error);
        const recording& named = named_lines.recorded();
        if (!named.begun)
            continue; // not past the definitions: no survey either
        capture_lines lines = {0, 1, 2};
        if (named.ended) {
            uint8_t inverted = 0;
            std::string refusal;
            channel_map_resolve({}, named.header, &lines, &inverted, &refusal);
        } else if (named.header.channels.size() < 3) {
            continue;
        }
        recorder plain_lines(by_number(lines));
        plain_ok = read_path(vcd_read, file.string(), &plain_lines, &plain_error);
        const recording& plain = plain_lines.recorded();
        ++compared;
        for (uint32_t k : {1u, 2u, 3u, 5u, 20u, all_along}) {
            SCOPED_TRACE("switched at next() " + std::to_string(k));
            recorder rec({}, {k, capture_next::lines, lines});
            std::string error;
            EXPECT_EQ(read_path(vcd_read, file.string(), &rec, &error), plain_ok);
            EXPECT_EQ(error, plain_error);
            const recording& r = rec.recorded();
            changes whole = surveyed_lines(r, lines);
            whole.insert(whole.end(), r.changes.begin(), r.changes.end());
            EXPECT_EQ(known_only(whole), known_only(plain.changes));
            EXPECT_EQ(r.ended, plain.ended);
            EXPECT_EQ(r.end_position, plain.end_position);
        }
    }
    EXPECT_GE(compared, 8u);
}

} // namespace
