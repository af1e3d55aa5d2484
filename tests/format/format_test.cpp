// The outputs' formatting by table, where the sessions' outputs do not reach: numbers of every
// width (time stamps past 32 bits), every byte value and every combination of line changes in
// the waveform, and the panel's cells drawn in runs that start and end anywhere in a row.
#include "chipmodel/model.h"
#include "outputs/number_format.h"
#include "tests/chip/wires.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The text is cut by what format_decimal returns, so the uninitialised rest of the buffer never
// shows and no closing null is needed.
std::string decimal(uint64_t value) {
    char text[32];
    return std::string(text, format_decimal(text, value));
}

// The format must take one 64-bit argument and give at most 31 characters: snprintf returns the
// untruncated length, so a longer result would have the string read past the buffer. The longest
// used here is 22, a 20-digit time stamp between "#" and a line change.
std::string printf_text(const char* format, uint64_t value) {
    char text[32];
    int n = std::snprintf(text, sizeof text, format, value);
    return std::string(text, static_cast<size_t>(n));
}

TEST(Format, DecimalAtEveryWidthAsPrintfWouldGiveIt) {
    for (uint64_t value = 0; value < 20000; ++value)
        ASSERT_EQ(decimal(value), printf_text("%" PRIu64, value));
    // Starts at 10^(digits-1), so the values fall on both sides of a change of width: for three
    // digits 99, 100, 101 and 703. At 20 digits power * 7 + 3 wraps modulo 2^64, which does no
    // harm, as both sides format the same wrapped value.
    uint64_t power = 1;
    for (int digits = 1; digits <= 20; ++digits) {
        for (uint64_t value : {power - 1, power, power + 1, power * 7 + 3})
            EXPECT_EQ(decimal(value), printf_text("%" PRIu64, value)) << digits << " digits";
        // 10^19 is the last power of ten that 64 bits hold, so the twentieth round must not
        // multiply again.
        if (digits < 20)
            power *= 10;
    }
    for (uint64_t value : {uint64_t{UINT32_MAX}, uint64_t{UINT32_MAX} + 1, uint64_t{UINT64_MAX}})
        EXPECT_EQ(decimal(value), printf_text("%" PRIu64, value));
}

TEST(Format, HexDigitsOfEveryByteAndWord) {
    for (unsigned value = 0; value < 256; ++value) {
        char text[4];
        EXPECT_EQ(std::string(text, format_hex2(text, static_cast<uint8_t>(value))),
                  printf_text("%02" PRIx64, value));
        // format_hex1 is handed the whole value and has to use its low four bits alone: 0x3A gives
        // "a".
        EXPECT_EQ(std::string(text, format_hex1(text, value)), printf_text("%" PRIx64, value & 15));
    }
    // Values on both sides of the step from digits to letters, and short ones that need leading
    // zeros: 0x9 gives "0009".
    for (unsigned value : {0x0u, 0x9u, 0xAu, 0x378u, 0x1234u, 0xABCDu, 0xFFFFu}) {
        // Just the four digits fit, with no room for a closing null.
        char text[4];
        EXPECT_EQ(std::string(text, format_hex4(text, static_cast<uint16_t>(value))),
                  printf_text("%04" PRIx64, value));
    }
}

class Drawn : public testing::Test {
  protected:
    fs::path dir;
    // On the heap, as it keeps its outputs' buffers.
    std::unique_ptr<chip_model> owned_model = std::make_unique<chip_model>();
    // Borrowed from owned_model, which has to be declared first, since members are initialised in
    // the order of their declaration.
    chip_model* model = owned_model.get();
    void SetUp() override {
        // The process number keeps test processes running side by side apart. Tests within one
        // process share the name, so what an earlier one left is removed first.
        dir = fs::path(testing::TempDir()) / ("format-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        wires_reset();
        chip_model_begin(model, "test");
    }
    void TearDown() override {
        // Also reached when an ASSERT ends a test early. Tests that finish the model themselves
        // finish it a second time here, so chip_model_finish has to bear that. It comes before the
        // directory goes, as the outputs lie in it.
        chip_model_finish(model, {0, 0});
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(Drawn, WaveformRecordsForEveryByteAndEveryChangeOfLines) {
    ASSERT_TRUE(chip_model_open_waveform(model, "--vcd", path("w.vcd").c_str()));
    chip_model_start(model);
    // Every byte value after every other one would be 65536 states; every value after each of
    // the eight line states covers every (changed lines, new lines) pair and every byte.
    std::string want;
    uint64_t time = 4294967000; // crosses 2^32 on the way
    // The lines count as low before the first byte, so that byte, 0, is expected to give no line
    // record.
    uint8_t last = 0;
    for (unsigned before = 0; before < 8; ++before) {
        for (unsigned value = 0; value < 256; ++value) {
            // Feeding the old state first makes the step to the new byte start from known lines.
            // With 5 then 6, bits 0 and 1 differ, so the second state gives "0#", then "1" with a
            // double quote, then "r6 $".
            for (uint8_t byte : {static_cast<uint8_t>(before), static_cast<uint8_t>(value)}) {
                time += 999;
                chip_model_feed(model, {time, 1, byte});
                // The time and the byte's record are expected even where the byte repeats the last
                // one; only the line records depend on a change.
                want += printf_text("#%" PRIu64 "\n", time);
                for (int line = 0; line < 3; ++line)
                    if (((byte ^ last) >> line & 1) != 0)
                        want += std::string(1, (byte >> line & 1) != 0 ? '1' : '0') + "#\"!"[line] +
                                "\n";
                want += printf_text("r%" PRIu64 " $\n", byte);
                last = byte;
            }
        }
    }
    chip_model_finish(model, {time + 1, 0});
    want += printf_text("#%" PRIu64 "\n", time + 1);
    std::string got = read_file(path("w.vcd"));
    // The "#" in the search picks the first "$end" followed by a time stamp, passing over those
    // followed by something else; adding 5 skips "$end" and its newline but keeps the "#".
    std::string records = got.substr(got.find("$end\n#") + 5);
    records = records.substr(records.find("$end\n") + 5); // after the initial $dumpvars
    // Where they part, rather than two texts of 250 KB.
    size_t at = std::mismatch(records.begin(), records.end(), want.begin(), want.end()).first -
                records.begin();
    EXPECT_EQ(records.size(), want.size());
    // Equal texts leave both at their end, where substr gives an empty string. If one text is the
    // start of the other, the longer one's surplus is shown.
    EXPECT_EQ(records.substr(at, 60), want.substr(at, 60)) << "at byte " << at;
}

// The bit counts from 0 while the drawing counts from D1, so D52 is bit 51.
struct cell {
    int dd, bit;
    bool lit;
};

// The SVG's cells in order, each checked for agreeing class, colour and tooltip.
std::vector<cell> cells_of(const std::string& svg) {
    std::vector<cell> cells;
    // A cell written in any other form does not match and is left out, so callers must check the
    // number of cells too.
    std::regex pattern("<rect id=\"dd([0-3])-d([0-9]+)\" class=\"(lit|dark)\" x=\"[0-9]+\" "
                       "y=\"[0-9]+\" width=\"14\" height=\"22\" fill=\"(#[0-9a-f]{6})\"><title>DD "
                       "([0-3]) D([0-9]+) (lit|dark)</title></rect>\n");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        bool lit = m[3] == "lit";
        EXPECT_EQ(m[4], lit ? "#ffb000" : "#303030") << m[0];
        EXPECT_EQ(m[1], m[5]) << m[0];
        EXPECT_EQ(m[2], m[6]) << m[0];
        EXPECT_EQ(m[3], m[7]) << m[0];
        cells.push_back({std::stoi(m[1]), std::stoi(m[2]) - 1, lit});
    }
    return cells;
}

TEST_F(Drawn, PanelCellsInRunsStartingAndEndingAnywhere) {
    ASSERT_TRUE(chip_model_open_panels(model, "--svg", path("p.svg").c_str(), "", "",
                                       panel_policy::each_latch));
    chip_model_start(model);
    const uint64_t all = (uint64_t{1} << 52) - 1;
    // Runs of one cell, runs reaching either end of the row, a whole row in one state.
    const uint64_t patterns[] = {0,
                                 all,
                                 0x5555555555555 & all,
                                 uint64_t{1} << 51,
                                 1,
                                 all >> 1,
                                 all & ~uint64_t{1},
                                 0x00F0F00FF000F,
                                 0x8000000000001};
    // What each row should show by now. Rows not yet sent a frame are expected dark.
    uint64_t shown[4] = {};
    int dd = 0;
    uint64_t number = 1;
    for (uint64_t pattern : patterns) {
        frame_data data{};
        // Lowest byte first: bits 48 to 51 land in the low half of the seventh byte, so a pattern
        // of bit 51 alone sends 0x08 there.
        for (int byte = 0; byte < 7; ++byte)
            data[static_cast<size_t>(byte)] = static_cast<uint8_t>(pattern >> (8 * byte));
        for (uint8_t lines : tool_frame(data, static_cast<uint8_t>(dd), dd == 0 ? 0x20 : 0))
            chip_model_feed(model, {0, number++, lines});
        shown[dd] = pattern;

        std::vector<cell> cells = cells_of(read_file(path("p.svg")));
        // Must stop the test on a wrong count: with more than 208 cells the row below would index
        // past the end of shown.
        ASSERT_EQ(cells.size(), 4u * 52) << "every cell drawn once";
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cells come row by row, so the cell at index 75 is row 1, bit 23.
            int row = static_cast<int>(i / 52), bit = static_cast<int>(i % 52);
            EXPECT_EQ(cells[i].dd, row);
            EXPECT_EQ(cells[i].bit, bit);
            EXPECT_EQ(cells[i].lit, (shown[row] >> bit & 1) != 0)
                << "DD " << row << " D" << bit + 1 << " after pattern " << std::hex << pattern;
        }
        // Nine patterns over four rows overwrite rows already drawn: row 1 goes from all lit to
        // all but bit 51. The other rows are compared after each frame too, so they must keep
        // their own.
        dd = (dd + 1) % 4;
    }
}

// On demand the panels are written only when asked and at the end, and their last version is
// the one a rewrite after every latch leaves.
TEST_F(Drawn, PanelsOnDemandEndAsAfterEveryLatch) {
    // The fixture knows nothing of this second model, so the test has to begin and finish it
    // itself.
    auto latched_model = std::make_unique<chip_model>();
    chip_model* each = latched_model.get();
    chip_model_begin(each, "test");
    ASSERT_TRUE(chip_model_open_panels(each, "--svg", path("each.svg").c_str(), "--text",
                                       path("each.txt").c_str(), panel_policy::each_latch));
    ASSERT_TRUE(chip_model_open_panels(model, "--svg", path("asked.svg").c_str(), "--text",
                                       path("asked.txt").c_str(), panel_policy::on_demand));
    chip_model_start(each);
    chip_model_start(model);
    EXPECT_FALSE(fs::exists(path("asked.svg"))) << "no power-on panel";
    EXPECT_TRUE(chip_model_panels_stale(*model));
    uint64_t number = 1;
    auto feed = [&](const frame_data& data, uint8_t dd) {
        for (uint8_t lines : tool_frame(data, dd, dd == 0 ? 0x20 : 0)) {
            chip_model_feed(each, {0, number, lines});
            // The number advances only here, after both models have had the same one.
            chip_model_feed(model, {0, number++, lines});
        }
    };
    feed({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x0D}, 0);
    EXPECT_FALSE(fs::exists(path("asked.txt"))) << "not written at a latch";
    chip_model_write_panels(model);
    EXPECT_FALSE(chip_model_panels_stale(*model));
    EXPECT_EQ(read_file(path("asked.txt")), read_file(path("each.txt")));
    // A latch after the write leaves the file on demand one frame behind, which the stale flag has
    // to report.
    feed({0xFF, 0, 0xFF, 0, 0xFF, 0, 0x0F}, 2);
    EXPECT_TRUE(chip_model_panels_stale(*model));
    EXPECT_NE(read_file(path("asked.txt")), read_file(path("each.txt")));
    // Never asked for, so only the finish can bring this frame into the files on demand.
    feed({0x01, 0x80, 0, 0, 0, 0, 0x08}, 3);
    chip_model_finish(each, {0, 0});
    chip_model_finish(model, {0, 0});
    EXPECT_FALSE(chip_model_panels_stale(*model));
    EXPECT_EQ(read_file(path("asked.svg")), read_file(path("each.svg")));
    EXPECT_EQ(read_file(path("asked.txt")), read_file(path("each.txt")));
}

} // namespace
