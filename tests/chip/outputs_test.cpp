// The virtual chip's file outputs, written by the core from hand-made sequences: transfer log,
// waveform, panel (SVG and text), the messages and refusals when a file cannot be opened.
#include "chip_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The settings take effect at load, where a bad one makes vport_attach fail, so a test calls set
// before it attaches and play after. What the library says or writes at the end, such as the
// transfer log's summary, is there only after vport_detach.
class Outputs : public chip_folder_test {
  protected:
    // setenv copies the string, so the temporary path may go once the call returns. The 1 replaces
    // a value that is already set.
    void set(const char* setting, const char* file) const {
        setenv(setting, path(file).c_str(), 1);
    }
    // Each value is one write to the data register, in order, and moves the write number that the
    // logs and the waveform use by one.
    void play(const wire_writes& writes) {
        for (uint8_t value : writes)
            vport_write(port, 0x378, value);
    }
};

// Plays four transfers in a row so that the write numbers run on across them: a latched configure,
// a latched frame, a frame one bit short and one with a foreign address.
TEST_F(Outputs, TransferLogHasOneLinePerTransferAndASummary) {
    set("VCHIP_TRANSFERS", "transfers.log");
    ASSERT_TRUE(vport_attach(port));
    play(tool_configure(12, 0, 0));                                  // writes 1..220
    play(tool_frame({0x01, 0xFF, 0, 0, 0, 0, 0xFA}, 3, 0x38));       // 221..439
    wire_writes short_frame = tool_frame({}, 0, 0x38);               // 440..655: 63 bits
    // A bit takes three writes, so 219 - 3 = 216 are left, 440 to 655. The very last write, which
    // lowers CE, has to stay or the transfer would not end.
    short_frame.erase(short_frame.end() - 4, short_frame.end() - 1); // drop DD bit 1
    play(short_frame);
    // One write with all lines low, 24 for the eight address bits, then CE up and down: 27 writes,
    // 656 to 682, with CE rising at 681.
    play(with_address(0x40)); // 656..
    // No port answers at this address or the next one. The two count as ignored accesses and do
    // not move the write number, which ends at 682.
    vport_read(port, 0x3BC);
    vport_write(port, 0x3BE, 1);
    // Captured only from here, so the notice given at load is not part of err.
    testing::internal::CaptureStderr();
    vport_detach(port);
    std::string err = testing::internal::GetCapturedStderr();

    // A range runs from the write that raises CE to the one that lowers it: for the configure 2
    // writes with the lines low, 24 for the address, then CE up at 27. Its control is 12 x 2 =
    // 0x18 plus bit 5, 0x38. The second frame goes to DD 3, which sends zero bits in the control's
    // place, so its 0x38 argument shows as 0x00. Of its last byte, 0xFA, only the low half is
    // sent.
    EXPECT_EQ(read_file(path("transfers.log")),
              "transfer 1, writes 27-220: address 0x41, 64 bits, DD 0, display 00 00 00 00 00 00 "
              "0, fixed 0, control 0x38 (port count 12, bit 5 1, second flag 0, osc stop 0): "
              "latched\n"
              "transfer 2, writes 246-439: address 0x41, 64 bits, DD 3, display 01 ff 00 00 00 00 "
              "a, fixed 0, control 0x00: latched\n"
              "transfer 3, writes 465-655: address 0x41, 63 bits: not latched; bit count not 64\n"
              "transfer 4, writes 681-682: address 0x40, 0 bits: ignored; address not 0x41\n"
              "end after 682 writes: 4 transfers, 2 latched; anomalies: bit count not 64 (1), "
              "address not 0x41 (1); ignored accesses: 2\n");
    EXPECT_EQ(err, "inpout32: virtual chip: 2 anomalies, 2 ignored accesses (details in " +
                       path("transfers.log") + ")\n");
}

TEST_F(Outputs, ACleanSessionSaysOnlyThatItIsTheVirtualChip) {
    set("VCHIP_TRANSFERS", "transfers.log");
    // Captured from before the load, so the whole session's text must equal the notice: detaching
    // adds no line when there is nothing to report.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(vport_attach(port));
    play(tool_configure(0, 0, 0));
    vport_detach(port);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), virtual_chip_notice);
}

TEST_F(Outputs, AnomaliesWithEveryOutputOffStillReachStandardError) {
    ASSERT_TRUE(vport_attach(port));
    // DI rises while CL is high, which is the one anomaly. The last write lowers both lines
    // together and adds none. CE stays low, so no transfer takes part in this.
    play({line_cl, line_cl | line_di, 0});
    testing::internal::CaptureStderr();
    vport_detach(port);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inpout32: virtual chip: 1 anomalies, 0 ignored accesses (set VCHIP_TRANSFERS to a "
              "file for details)\n");
}

// A fixed step makes the stamps depend on the write number alone, so the whole file can be
// compared.
TEST_F(Outputs, WaveformWithAFixedStepIsExact) {
    set("VCHIP_VCD", "w.vcd");
    setenv("VCHIP_VCD_STEP", "250", 1);
    ASSERT_TRUE(vport_attach(port));
    // Write n stands at n x 250. The first changes no line and still gets its stamp and value.
    // 0x84 keeps CE high and drops DI; its bit 7 has no wire of its own and shows only in the data
    // value, 132.
    play({0, 1, 3, 1, 5, 0x84});
    // Takes no step: the closing stamp is 7 x 250 = 1750, right behind the sixth data write.
    vport_write(port, 0x37A, 7); // not the data lines
    vport_detach(port);
    EXPECT_EQ(read_file(path("w.vcd")),
              "$comment LC75824 virtual chip: parallel-port data register, D0 = DI, D1 = CL, D2 = "
              "CE $end\n"
              "$timescale 1ns $end\n"
              "$scope module lc75824 $end\n"
              "$var wire 1 ! CE $end\n"
              "$var wire 1 \" CL $end\n"
              "$var wire 1 # DI $end\n"
              "$var real 64 $ data $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n0!\n0\"\n0#\nr0 $\n$end\n"
              "#250\nr0 $\n"
              "#500\n1#\nr1 $\n"
              "#750\n1\"\nr3 $\n"
              "#1000\n0\"\nr1 $\n"
              "#1250\n1!\nr5 $\n"
              "#1500\n0#\nr132 $\n"
              "#1750\n");
}

// Without a set step the stamps cannot be foretold, so only their order and their number are
// checked.
TEST_F(Outputs, WaveformInRealTimeNeverRepeatsAStamp) {
    set("VCHIP_VCD", "w.vcd");
    ASSERT_TRUE(vport_attach(port));
    play(tool_configure(0, 0, 0));
    vport_detach(port);
    std::ifstream in(path("w.vcd"));
    std::string line;
    // Below any stamp, so that an opening #0 passes the strict comparison.
    long long previous = -1;
    int stamps = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '#')
            continue;
        long long stamp = std::stoll(line.substr(1));
        EXPECT_GT(stamp, previous) << "stamp " << stamps;
        previous = stamp;
        ++stamps;
    }
    EXPECT_EQ(stamps, 1 + 220 + 1) << "the start, one per write, the closing stamp";
}

// The lit cells of the SVG panel, as "dd<DD>-d<bit>".
std::set<std::string> lit_cells(const std::string& svg) {
    std::set<std::string> cells;
    // Matches dark cells as well as lit ones. Were only lit ones matched, an SVG whose cells had
    // changed form would look like a dark panel; the count of 4 x 52 = 208 below rules that out.
    // The iterator points to this object, so it must outlive the loop.
    std::regex cell("<rect id=\"(dd[0-3]-d[0-9]+)\" class=\"(lit|dark)\"");
    int count = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator();
         ++it, ++count)
        if ((*it)[2] == "lit")
            cells.insert((*it)[1]);
    EXPECT_EQ(count, 4 * 52) << "every cell is drawn";
    return cells;
}

TEST_F(Outputs, PanelShowsTheLatchedCellsAndTheControlFields) {
    set("VCHIP_PANEL", "panel.svg");
    set("VCHIP_PANEL_TEXT", "panel.txt");
    ASSERT_TRUE(vport_attach(port));
    EXPECT_EQ(lit_cells(read_file(path("panel.svg"))), std::set<std::string>{})
        << "written dark at load";
    // Port count 0 and osc stop give the control 0x20 + 0x80 = 0xA0. The DD 0 frame that follows
    // sends the same control byte.
    play(tool_configure(0, 0, 1));
    play(tool_frame({0x81, 0, 0, 0, 0, 0, 0x08}, 0, 0xA0));
    play(tool_frame({0, 0, 0x02}, 2, 0));

    std::string svg = read_file(path("panel.svg"));
    // Bit i of display byte b is cell 8b + i + 1: 0x81 in byte 0 lights d1 and d8, 0x08 in byte 6
    // lights 48 + 3 + 1 = d52, and 0x02 in byte 2 lights 16 + 1 + 1 = d18.
    EXPECT_EQ(lit_cells(svg), (std::set<std::string>{"dd0-d1", "dd0-d8", "dd0-d52", "dd2-d18"}));
    // The last latch went to DD 2, which has no control fields, so the panel must still show those
    // from DD 0.
    EXPECT_NE(svg.find("control 0xa0: port count 0, bit 5 1, second flag 0, osc stop 1"),
              std::string::npos);
    // The panel is first written under another name beside its own; that file must be gone
    // afterwards.
    EXPECT_FALSE(fs::exists(path("panel.svg.tmp")));
    // The three latches are the configure and the two frames. The file is read with the library
    // still attached, so it has to be complete after each latch.
    EXPECT_EQ(read_file(path("panel.txt")),
              "LC75824 virtual chip: display memory after 3 latches (# lit, . dark)\n"
              "      D1       D9       D17      D25      D33      D41      D49\n"
              "DD 0  #......# ........ ........ ........ ........ ........ ...#   81 00 00 00 "
              "00 00 8\n"
              "DD 1  ........ ........ ........ ........ ........ ........ ....   00 00 00 00 "
              "00 00 0\n"
              "DD 2  ........ ........ .#...... ........ ........ ........ ....   00 00 02 00 "
              "00 00 0\n"
              "DD 3  ........ ........ ........ ........ ........ ........ ....   00 00 00 00 "
              "00 00 0\n"
              "control 0xa0: port count 0, bit 5 1, second flag 0, osc stop 1\n");
}

TEST_F(Outputs, PanelIsRewrittenOnlyOnALatch) {
    set("VCHIP_PANEL_TEXT", "panel.txt");
    ASSERT_TRUE(vport_attach(port));
    EXPECT_NE(read_file(path("panel.txt")).find("control: none latched yet"), std::string::npos);
    play(tool_frame({0xFF}, 1, 0));
    std::string after_latch = read_file(path("panel.txt"));
    wire_writes rejected = tool_frame({0x0F}, 1, 0);
    // Takes out the last DD bit as in the transfer log test: 63 bits, then CE low.
    rejected.erase(rejected.end() - 4, rejected.end() - 1);
    play(rejected);
    // Comparing the whole text covers the latch count in its heading as well as the cells.
    EXPECT_EQ(read_file(path("panel.txt")), after_latch) << "a transfer not latched shows nothing";
    EXPECT_NE(after_latch.find("DD 1  ######## ........"), std::string::npos);
}

TEST_F(Outputs, AccessLogKeepsItsFormatAndAppends) {
    set("VCHIP_LOG", "access.log");
    ASSERT_TRUE(vport_attach(port));
    vport_write(port, 0x378, 5);
    vport_read(port, 0x379);
    vport_detach(port);
    ASSERT_TRUE(vport_attach(port));
    // The log shows the 16 bits as they were passed.
    vport_write(port, 0x37A, 0x1234);
    vport_detach(port);
    // The second run, after another's in the file, says its base and control.
    EXPECT_EQ(read_file(path("access.log")), "out 0x0378 0x0005\nin 0x0379 0x007f\n"
                                             "# base 0x0378\n# control 0x0000\n"
                                             "out 0x037a 0x1234\n");
}

// The message names the file as the setting gave it, also for a panel, which is written beside
// its file first.
struct refusal_case {
    const char* setting;
};

// Outputs is already a test class, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second testing::Test base.
class Refusal : public Outputs, public testing::WithParamInterface<refusal_case> {};

TEST_P(Refusal, AnOutputThatCannotBeOpenedRefusesTheLoadNamingFileAndReason) {
    std::string missing = path("no-such-folder/out");
    setenv(GetParam().setting, missing.c_str(), 1);
    set("VCHIP_VCD", "w.vcd");
    // The line above gives VCHIP_VCD a path that can be opened, so that a good output stands
    // beside the bad one. The case that tests VCHIP_VCD itself needs the missing path put back.
    if (std::string(GetParam().setting) == "VCHIP_VCD")
        setenv("VCHIP_VCD", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vport_attach(port));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(virtual_chip_notice) + "inpout32: cannot open " + missing + " (" +
                       GetParam().setting + "): No such file or directory\n");
    vport_write(port, 0x378, 1); // refused: must not crash, must not write
    vport_detach(port);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Refusal,
                         testing::Values(refusal_case{"VCHIP_LOG"}, refusal_case{"VCHIP_VCD"},
                                         refusal_case{"VCHIP_TRANSFERS"},
                                         refusal_case{"VCHIP_PANEL"},
                                         refusal_case{"VCHIP_PANEL_TEXT"}),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, which
                             // these variable names keep to.
                             return std::string(param_info.param.setting);
                         });

// Covers both ends of the range, signs, a trailing space, letters, and numbers too large for the
// integer types.
TEST_F(Outputs, AWrongStepRefusesTheLoad) {
    set("VCHIP_VCD", "w.vcd");
    // The large ones wrap to 705032704, 1, 0 and 1 in 32 bits, and to 1 in 64 bits.
    for (const char* step : {"0", "abc", "12x", "-5", "1000000001", "99999999999", "5000000000",
                             "4294967297", "4294967296", "18446744073709551617",
                             "100000000000000000000000000000000000000001", "1 ", "+5"}) {
        setenv("VCHIP_VCD_STEP", step, 1);
        // Captured anew in each round, so each refusal must give the notice and exactly one
        // message.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vport_attach(port)) << step;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  virtual_chip_notice +
                      std::string("inpout32: VCHIP_VCD_STEP must be a whole number of nanoseconds "
                                  "from 1 to 1000000000, not \"") +
                      step + "\"\n");
    }
}

// An accepted step is the one the waveform uses: write n at n x step.
TEST_F(Outputs, AStepIsTakenAsWritten) {
    set("VCHIP_VCD", "w.vcd");
    // Only the first entry names std::pair; it sets the list's type and the others are converted
    // to it.
    for (auto [text, stamp] : {std::pair{"1", "#1\n"},
                               {"007", "#7\n"},
                               {"1000000000", "#1000000000\n"},
                               {"0000000000002", "#2\n"}}) {
        setenv("VCHIP_VCD_STEP", text, 1);
        ASSERT_TRUE(vport_attach(port)) << text;
        vport_write(port, 0x378, 1);
        vport_detach(port);
        std::string vcd = read_file(path("w.vcd"));
        // The $end closes the start values, so the stamp found is that of the first write. Value 1
        // raises DI alone, hence 1#. Leading zeros do not count: 007 gives #7.
        EXPECT_NE(vcd.find(std::string("$end\n") + stamp + "1#\n"), std::string::npos)
            << text << "\n"
            << vcd;
    }
}

TEST_F(Outputs, AnEmptySettingIsOff) {
    setenv("VCHIP_TRANSFERS", "", 1);
    setenv("VCHIP_VCD_STEP", "", 1);
    // An output that cannot be opened or a wrong step would fail the load, as the tests above
    // show, so the load's success is the whole check.
    EXPECT_TRUE(vport_attach(port));
}

} // namespace
