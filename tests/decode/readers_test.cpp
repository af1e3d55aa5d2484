// Each capture reader on small hand-made files: the line changes it reports, at which
// positions, with what clock, and where it stops on a fault and what it says.
#include "readers/access_log_reader.h"
#include "readers/qemu_trace_reader.h"
#include "readers/sigrok_reader.h"
#include "readers/vcd_reader.h"
#include "recorder.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using changes = std::vector<recorded_change>;

// Short names for the line bits, so that the expected states below read as sums of lines.
constexpr uint8_t di = chip_line_di;
constexpr uint8_t cl = chip_line_cl;
constexpr uint8_t ce = chip_line_ce;
// The flags of lines a VCD gives as x or z.
constexpr uint8_t unknown(uint8_t lines) {
    // The flags sit above the level bits in the same byte, so one state can hold both: ce |
    // unknown(di) is CE high with DI unknown. The shift works in int, hence the cast back.
    return static_cast<uint8_t>(lines << capture_unknown_shift);
}

// The port traces' readers as the decoder calls them without --port-base.
bool access_log_at_0x378(std::FILE* file, const char* path, capture_sink* sink,
                         std::string* error) {
    // A function pointer carries no default arguments, so the tests that take a reader_entry need
    // a function with exactly these four parameters.
    return access_log_read(file, path, sink, error);
}
bool qemu_trace_at_0x378(std::FILE* file, const char* path, capture_sink* sink,
                         std::string* error) {
    // Same signature as the wrapper above, so that both fit the fault table.
    return qemu_trace_read(file, path, sink, error);
}

// The names go in the order CE, CL, DI, and none of the lines is inverted.
channel_map named(const char* ce_name, const char* cl_name, const char* di_name) {
    return {{ce_name, false}, {cl_name, false}, {di_name, false}};
}

// The virtual chip's own header, then `body`.
std::string chip_vcd(const std::string& body) {
    return "$comment made by hand $end\n"
           "$timescale 1ns $end\n"
           "$scope module lc75824 $end\n"
           "$var wire 1 ! CE $end\n"
           "$var wire 1 \" CL $end\n"
           "$var wire 1 # DI $end\n"
           "$var real 64 $ data $end\n"
           "$upscope $end\n"
           "$enddefinitions $end\n" +
           body;
}

// Changes are gathered until the time stamp is over. At 4000 CL and DI fall and CE rises, which
// must give the single state ce and not three steps. At 1000 only the real is written, so nothing
// is reported.
TEST(VcdReader, ReportsOneStatePerTimeStampAndNothingForRepeats) {
    std::string path =
        write_scratch_file("basic.vcd", chip_vcd("#0\n$dumpvars\n0!\n0\"\n0#\nr0 $\n$end\n"
                                                 "#1000\nr0 $\n"
                                                 "#2000\n1#\nr1 $\n"
                                                 "#3000\n1\"\nr3 $\n"
                                                 "#4000\n0\"\n0#\n1!\nr4 $\n"
                                                 "#5000\n1#\n0#\n"
                                                 "#6000\n"));
    recorder rec;
    std::string error;
    ASSERT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    const recording& r = rec.recorded();
    // The real named data is missing from the list: only signals that can carry a line become
    // channels.
    EXPECT_EQ(r.header.channels,
              (std::vector<std::string>{"lc75824.CE", "lc75824.CL", "lc75824.DI"}));
    EXPECT_EQ(r.header.unit, capture_unit::time);
    EXPECT_EQ(r.header.period_num, 1u);
    EXPECT_EQ(r.header.period_den, 1000000000u);
    // A pulse on DI within one time stamp is no change.
    EXPECT_EQ(r.changes, (changes{{0, 0}, {2000, di}, {3000, di | cl}, {4000, ce}}));
    EXPECT_TRUE(r.ended);
    // The last time stamp has no changes after it, yet it sets where the capture ends.
    EXPECT_EQ(r.end_position, 6000u);
}

// The 1-bit signals are numbered first, 0 to 3, though the bus is declared before them; its eight
// bits follow as 4 to 11, highest bit first.
TEST(VcdReader, FindsSignalsByPathNumberOrCodeSharingAndReadsOtherValueKinds) {
    // Two scopes, a vector's bits after the 1-bit signals, a real passed over, a code shared by
    // two names, x and z unknown.
    std::string path = write_scratch_file("scopes.vcd", "$date today $end\n$version sim 1.0 $end\n"
                                                        "$timescale 10 ps $end\n"
                                                        "$scope module top $end\n"
                                                        "$var wire 8 % bus [7:0] $end\n"
                                                        "$scope module probe $end\n"
                                                        "$var reg 1 a enable $end\n"
                                                        "$var reg 1 bb clock $end\n"
                                                        "$var reg 1 bb clock_copy $end\n"
                                                        "$var wire 1 c data $end\n"
                                                        "$upscope $end\n$upscope $end\n"
                                                        "$enddefinitions $end\n"
                                                        "#0 xa zbb xc b00000000 % r1.5 %\n"
                                                        "#7 1a\n#9 1bb 1c $comment mid-dump $end\n"
                                                        "#12 0bb\n");
    // Three ways to name a channel: the full path, the number, and the last part of the path
    // alone.
    recorder rec(named("top.probe.enable", "2", "data"));
    std::string error;
    ASSERT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    const recording& r = rec.recorded();
    ASSERT_EQ(r.header.channels.size(), 12u);
    EXPECT_EQ(r.header.channels[3], "top.probe.data");
    EXPECT_EQ(r.header.channels[4], "top.bus[7]");
    EXPECT_EQ(r.header.channels[11], "top.bus[0]");
    // A time scale of 10 ps is 10 / 10^12 s, kept as written and not reduced. Positions stay in
    // these units, so #7 is position 7 and not 70.
    EXPECT_EQ(r.header.period_num, 10u);
    EXPECT_EQ(r.header.period_den, 1000000000000u);
    // CL is channel 2 (clock_copy), carried by the same code as channel 1.
    EXPECT_EQ(r.changes, (changes{{0, unknown(ce | cl | di)},
                                  {7, ce | unknown(cl | di)},
                                  {9, ce | cl | di},
                                  {12, ce | di}}));
}

// Simulators may write a 1-bit signal in the vector form, with b or B and a space before the code.
// At 30 CE becomes x: its level bit stays clear, its flag is set, and DI keeps its level.
TEST(VcdReader, TakesVectorValuesOfOneBitSignals) {
    std::string path = write_scratch_file(
        "vector_values.vcd", chip_vcd("#0\nb0 !\nb0 \"\nb0 #\n#10\nb1 #\nB1 \"\n#20\nb0 \"\n"
                                      "#30\nbx !\n"));
    recorder rec;
    std::string error;
    ASSERT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    EXPECT_EQ(rec.recorded().changes,
              (changes{{0, 0}, {10, di | cl}, {20, di}, {30, di | unknown(ce)}}));
}

TEST(VcdReader, ReadsTokensAcrossItsReadBuffer) {
    // A comment of about 1 MiB pushes the value changes over the reader's buffer boundary at
    // every possible offset of a time stamp.
    std::string body = "$comment " + std::string((1 << 20) - 300, 'x') + " $end\n";
    // The header takes 200 bytes and the comment 2^20 - 300 + 15, so the changes start 85 bytes
    // short of 1 MiB and run across that point.
    uint64_t time = 0;
    // All three lines are set low at #0, which is the first state reported.
    changes expected = {{0, 0}};
    body += "#0\n0!\n0\"\n0#\n";
    // CL toggles at each step, so no step is a repeat and each must show up in the result. The
    // time stamps grow from 7 to 9 digits on the way.
    for (int i = 0; i < 200; ++i) {
        time += 1234567;
        body += "#" + std::to_string(time) + "\n" + (i % 2 == 0 ? "1\"\n" : "0\"\n");
        expected.push_back({time, static_cast<uint8_t>(i % 2 == 0 ? cl : 0)});
    }
    std::string path = write_scratch_file("long.vcd", chip_vcd(body));
    recorder rec;
    std::string error;
    ASSERT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    // The whole list is compared: a token cut in two would show as a wrong time, a lost change or
    // a fault.
    EXPECT_EQ(rec.recorded().changes, expected);
}

TEST(VcdReader, ReadsVectorChangesAcrossItsReadBuffer) {
    // The same for a vector's value and its code, apart on two lines as a file may write them,
    // and for time stamps of 17 digits, read 8 at a time: the comment's length moves the
    // boundary over each byte of a change.
    std::string changes_text;
    // Unlike the test above there is no state at 0; the first entry is the first pass of the loop,
    // with all lines low.
    changes expected;
    // The start has 17 digits, and the 100 steps add only 123456700, so the digit count never
    // changes. All changes therefore have the same length, which the shifting below relies on.
    uint64_t time = 10000000000000000;
    for (int i = 0; i < 100; ++i) {
        time += 1234567;
        // Counting through 0 to 7 makes each state differ from the one before, so none is dropped
        // as a repeat.
        auto lines = static_cast<uint8_t>(i % 8);
        // The leftmost digit of a VCD vector is its highest bit, here lpt[2], so the digits go CE,
        // CL, DI to match the names given to the recorder.
        std::string value = {(lines & ce) != 0 ? '1' : '0', (lines & cl) != 0 ? '1' : '0',
                             (lines & di) != 0 ? '1' : '0'};
        // The line break between value and code is the point here: a reader that expects both on
        // one line would fail.
        changes_text += "#" + std::to_string(time) + "\nb" + value + "\n!\n";
        expected.push_back({time, lines});
    }
    // 26 bytes: 19 for the time stamp's line, 5 for the value's and 2 for the code's.
    const size_t change_length = changes_text.size() / 100;
    // The changes start 915 bytes before 1 MiB at shift 0 and one byte later with each pass. 26
    // passes thus put that point at each byte of a change once, whichever change it falls in.
    for (size_t shift = 0; shift < change_length; ++shift) {
        std::string path = write_scratch_file("long_vector.vcd",
                                              "$timescale 1 fs $end\n$var reg 3 ! lpt [2:0] $end\n"
                                              "$enddefinitions $end\n$comment " +
                                                  std::string((1 << 20) - 1000 + shift, 'x') +
                                                  " $end\n" + changes_text);
        recorder rec(named("lpt[2]", "lpt[1]", "lpt[0]"));
        std::string error;
        ASSERT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
        // The shift in the message tells at which byte of a change the reader went wrong.
        EXPECT_EQ(rec.recorded().changes, expected) << "shift " << shift;
    }
}

// The file itself is sound, so the reader succeeds and leaves the error alone. The refusal comes
// from the sink's side, when the lines are looked up among the channels, and names the first line
// it cannot find.
TEST(VcdReader, LeavesItToTheDecoderWhenTheSignalsAreMissing) {
    std::string path =
        write_scratch_file("other.vcd", "$timescale 1us $end\n$var wire 1 ! clk $end\n"
                                        "$enddefinitions $end\n#0\n0!\n");
    recorder rec;
    std::string error;
    EXPECT_TRUE(read_path(vcd_read, path, &rec, &error)) << error;
    EXPECT_EQ(rec.recorded().refusal, "--ce CE: no channel of that name (channels: 0 clk)");
    // After a refusal no state may be reported.
    EXPECT_TRUE(rec.recorded().changes.empty());
}

// The five writes to 0x378 are numbered 1 to 5. The third, 0xf9, has only bit 0 set among the
// three lowest, so the lines stay at DI and no change appears at 3. The third line of the log ends
// in CR LF and must read like the others.
TEST(AccessLogReader, CountsDataWritesAsTheVirtualChipDoes) {
    // Writes to 0x378 are the positions; a write that changes nothing still counts; reads, the
    // other registers and the second port do not drive the chip; 0x300 is an ignored access.
    std::string path = write_scratch_file("access.log", "out 0x0378 0x0000\n"
                                                        "in 0x0379 0x007f\n"
                                                        "out 0x0378 0x0001\r\n"
                                                        "out 0x037a 0x0004\n"
                                                        "out 0x0278 0x0007\n"
                                                        "out 0x0378 0x00f9\n"
                                                        "in 0x0300 0x00ff\n"
                                                        "out 0x0378 0x0005\n"
                                                        "out 0x0378 0x0005\n");
    recorder rec;
    std::string error;
    ASSERT_TRUE(read_path(access_log_at_0x378, path, &rec, &error)) << error;
    const recording& r = rec.recorded();
    EXPECT_EQ(r.header.unit, capture_unit::writes);
    // One channel for each bit of the data register, whether or not a line is on it.
    EXPECT_EQ(r.header.channels.size(), 8u);
    // Bits above D2 go nowhere: 0xf9 is DI alone.
    EXPECT_EQ(r.changes, (changes{{1, 0}, {2, di}, {4, ce | di}}));
    // The fifth write repeats the fourth, yet the capture ends there.
    EXPECT_EQ(r.end_position, 5u);
    EXPECT_EQ(r.ignored, 1u);
}

// A data bit may be named D5 or plainly 7. 0x20 is bit 5, so CE alone; 0xa0 adds bit 7, so CL
// joins it. DI is on D0, which both writes leave low.
TEST(AccessLogReader, FollowsTheNamedDataBits) {
    std::string path = write_scratch_file("bits.log", "out 0x0378 0x0020\nout 0x0378 0x00a0\n");
    recorder rec({{"D5", false}, {"7", false}, {"D0", false}});
    std::string error;
    ASSERT_TRUE(read_path(access_log_at_0x378, path, &rec, &error)) << error;
    EXPECT_EQ(rec.recorded().changes, (changes{{1, ce}, {2, ce | cl}}));
}

// Addresses in this trace are offsets from the port's base, so 0x00 is the data register. 0xaa has
// bit 1 set and bits 0 and 2 clear, which is CL alone. The control write of 0xcc has bit 5 clear,
// so the data writes after it still reach the chip.
TEST(QemuTraceReader, ReadsBothLinePrefixesAndCountsDataWrites) {
    std::string path = write_scratch_file(
        "qemu.trace", "parallel_ioport_read read [SW] addr 0x02 val 0xcc\n"
                      "parallel_ioport_write write [SW] addr 0x02 val 0xcc\n"
                      "parallel_ioport_write write [SW] addr 0x00 val 0xaa\n"
                      "16549@1797930436.918527:parallel_ioport_write write [SW] addr "
                      "0x00 val 0x04\n"
                      "16549@1797930436.918530:serial_ioport_write write addr 0x00 "
                      "val 0x41\n"
                      "16549@1797930436.918540:parallel_ioport_write write [HW] addr "
                      "0x05 val 0x00\n"
                      "parallel_ioport_write write [SW] addr 0x00 val 0x06\n");
    recorder rec;
    std::string error;
    ASSERT_TRUE(read_path(qemu_trace_at_0x378, path, &rec, &error)) << error;
    const recording& r = rec.recorded();
    EXPECT_EQ(r.changes, (changes{{1, cl}, {2, ce}, {3, ce | cl}}));
    // Neither the read nor the control write takes a number. The serial port's event is passed
    // over and does not count as an ignored access either.
    EXPECT_EQ(r.end_position, 3u);
    // Offset 5 is no register of the virtual chip's port.
    EXPECT_EQ(r.ignored, 1u);
}

// One write of DI high, then `line`.
std::string after_one_trace_write(const std::string& line) {
    return "parallel_ioport_write write [SW] addr 0x00 val 0x01\n" + line + "\n";
}

using reader_entry = bool (*)(std::FILE* file, const char* path, capture_sink* sink,
                              std::string* error);

// One broken file and what its reader must say and have reported. A field left empty means "not
// checked", not "nothing expected".
struct reader_fault {
    const char* file; // names the case too
    // All readers in the table share this signature, so one loop can drive them.
    reader_entry read;
    std::string content;
    const char* message;                  // what the error ends with, after "<path>:"
    // When this is empty the test skips both the states and whether the capture was ended, as for
    // files that fail before their first value.
    changes reported;                     // what came before the fault
    // Optional because 0 could be a real position and so cannot stand for "not checked".
    std::optional<uint64_t> end_position; // where the capture ended, where it is checked
};

// In several VCD rows the fault comes while time stamp 10 is still open, with CL already raised.
// The reader must report that pending state before it gives up, so {10, cl} is expected. In
// bad.log the third line is good, but reading stops at the second, so the end stays at write 1.
TEST(TraceReaders, StopAtAFaultWithTheLineAndWhatWasExpected) {
    const reader_fault faults[] = {
        {"empty.vcd", vcd_read, "", " empty file", {}, {}},
        {"magic.vcd",
         vcd_read,
         "PK\3\4 not a dump\n",
         "1: expected a VCD keyword ($timescale, $scope, $var, $enddefinitions ...), not "
         "\"PK??\"",
         {},
         {}},
        {"no_end.vcd",
         vcd_read,
         "$timescale 1ns $end\n$var wire 1 ! CE\n",
         "2: $var without $end",
         {},
         {}},
        {"no_definitions_end.vcd",
         vcd_read,
         "$timescale 1ns $end\n$var wire 1 ! CE $end\n",
         "3: the file ends before $enddefinitions",
         {},
         {}},
        {"timescale.vcd",
         vcd_read,
         "$timescale 3 ns $end\n",
         "1: expected a time scale such as 1ns or 10 ps, not \"3 ns\"",
         {},
         {}},
        {"backwards.vcd",
         vcd_read,
         chip_vcd("#0\n0!\n#10\n1\"\n#5\n0\"\n#20\n"),
         "14: time stamp 5 comes after 10",
         {{0, 0}, {10, cl}},
         {}},
        {"keyword.vcd",
         vcd_read,
         chip_vcd("#0\n0!\n#10\n1\"\n$dumpvarz\n"),
         "14: expected a time stamp, a value change or a keyword, not \"$dumpvarz\"",
         {{0, 0}, {10, cl}},
         {}},
        {"cut.vcd",
         vcd_read,
         chip_vcd("#0\n0!\n#10\n1\"\n#20\n1"),
         "15: value change without a signal code",
         {{0, 0}, {10, cl}},
         {}},
        {"garbage.vcd",
         vcd_read,
         chip_vcd("#0\n0!\n#10\n1\"\nhello\n"),
         "14: expected a time stamp or a change of a declared signal, not \"hello\"",
         {{0, 0}, {10, cl}},
         {}},
        {"bad.log",
         access_log_at_0x378,
         "out 0x0378 0x0001\nout 0x0378 5\nout 0x0378 0x0000\n",
         "2: expected an access such as \"out 0x0378 0x0005\" or \"in 0x0379 0x007f\", not "
         "\"out 0x0378 5\"",
         {{1, di}},
         1},
        {"signal.trace",
         qemu_trace_at_0x378,
         after_one_trace_write("qemu-system-x86_64: terminating on signal 15"),
         "2: expected a trace event such as \"parallel_ioport_write write [SW] addr 0x00 val "
         "0x05\", not \"qemu-system-x86_64: terminating on signal 15\"",
         {{1, di}},
         {}},
        {"no_value.trace",
         qemu_trace_at_0x378,
         after_one_trace_write("parallel_ioport_write write [SW] addr 0x00"),
         "2: expected \"write [..] addr 0x.. val 0x..\" after parallel_ioport_write, not "
         "\"write [SW] addr 0x00\"",
         {{1, di}},
         {}},
        {"bad_prefix.trace",
         qemu_trace_at_0x378,
         after_one_trace_write("x@1.2:parallel_ioport_write write [SW] addr 0x00 val 0x01"),
         "2: expected a trace event such as \"parallel_ioport_write write [SW] addr 0x00 val "
         "0x05\", not \"x@1.2:parallel_ioport_write write [SW] addr 0x00 val 0x01\"",
         {{1, di}},
         {}},
    };
    for (const reader_fault& fault : faults) {
        SCOPED_TRACE(fault.file);
        // Each case has its own file name, which also appears in the expected error through the
        // path.
        std::string path = write_scratch_file(fault.file, fault.content);
        recorder rec;
        std::string error;
        EXPECT_FALSE(read_path(fault.read, path, &rec, &error));
        // The comparison is exact, so the line number is tested along with the words. Unprintable
        // bytes are shown as question marks, as in the PK row.
        EXPECT_EQ(error, path + ":" + fault.message);
        if (!fault.reported.empty()) {
            // The state at the fault is reported and the capture ended there.
            EXPECT_EQ(rec.recorded().changes, fault.reported);
            EXPECT_TRUE(rec.recorded().ended);
        }
        // Only the row that gives a position is held to one.
        if (fault.end_position) {
            EXPECT_EQ(rec.recorded().end_position, *fault.end_position);
        }
    }
}

// The first row gives the channel names and is not a sample, so positions count from the second
// row. The fourth sample repeats the third, hence no change at 3.
TEST(SigrokReader, ReadsCsvWithChannelNamesAndItsSampleRate) {
    std::string path =
        write_scratch_file("lines.csv", "CE,CL,DI\n0,0,0\n0,0,1\n0,1,1\n0,1,1\n1,0,1\n");
    recorder rec;
    std::string error;
    ASSERT_TRUE(sigrok_path(path, "csv", {{"samplerate", "2000000"}}, &rec, &error)) << error;
    const recording& r = rec.recorded();
    EXPECT_EQ(r.header.channels, (std::vector<std::string>{"CE", "CL", "DI"}));
    EXPECT_EQ(r.header.unit, capture_unit::samples);
    EXPECT_EQ(r.header.period_num, 1u);
    // The sample rate becomes a period of 1 / 2000000 s.
    EXPECT_EQ(r.header.period_den, 2000000u);
    EXPECT_EQ(r.changes, (changes{{0, 0}, {1, di}, {2, cl | di}, {4, ce | di}}));
    // The end is the index of the last sample, not the number of samples: five rows end at 4.
    EXPECT_EQ(r.end_position, 4u);
}

// CE sits in the second byte of a sample and the other two in the first, so a reader that looks at
// one byte alone would miss a line.
TEST(SigrokReader, ReadsRawBinaryOnChannelsAcrossBytes) {
    // 16 channels, two bytes a sample: CE on channel 9, CL on 1, DI on 0.
    std::string samples;
    // 0x0203 has bits 9, 1 and 0 set: all three lines high. The values after it drop DI, then CL,
    // then CE.
    const uint16_t values[] = {0x0000, 0x0001, 0x0203, 0x0202, 0x0200, 0x0000};
    for (uint16_t value : values) {
        // The low byte goes first: channels 0 to 7 are in the first byte of a sample, 8 to 15 in
        // the second.
        samples.push_back(static_cast<char>(value & 0xFF));
        samples.push_back(static_cast<char>(value >> 8));
    }
    std::string path = write_scratch_file("lines.bin", samples);
    recorder rec(named("9", "1", "0"));
    std::string error;
    ASSERT_TRUE(
        sigrok_path(path, "binary", {{"numchannels", "16"}, {"samplerate", "1000"}}, &rec, &error))
        << error;
    EXPECT_EQ(rec.recorded().changes,
              (changes{{0, 0}, {1, di}, {2, ce | cl | di}, {3, ce | cl}, {4, ce}, {5, 0}}));
    EXPECT_EQ(rec.recorded().end_position, 5u);
}

// Runs of every length, changes at every place in a machine word and across libsigrok's blocks,
// the other channels changing at every sample: for each sample width, only the three lines'
// changes, each where it happens.
TEST(SigrokReader, ReportsEveryChangeOfTheLinesAmongOtherChannelsAtEveryWidth) {
    // The lines lie in the lowest and highest bytes and in between, and the highest channel of a
    // width is used in four of the five rows, where a sign or shift mistake would show.
    struct width {
        unsigned channels;
        const char* ce;
        const char* cl;
        const char* di;
    } widths[] = {{8, "7", "0", "3"},
                  {16, "15", "1", "8"},
                  {24, "20", "2", "9"},
                  {32, "31", "0", "17"},
                  {64, "63", "5", "40"}};
    for (const width& w : widths) {
        SCOPED_TRACE(w.channels);
        const unsigned unit = w.channels / 8;
        // The same text names the channel to the reader and gives the bit to set here, so the two
        // cannot drift apart.
        const unsigned ce_at = static_cast<unsigned>(std::stoul(w.ce));
        const unsigned cl_at = static_cast<unsigned>(std::stoul(w.cl));
        const unsigned di_at = static_cast<unsigned>(std::stoul(w.di));
        std::string samples;
        changes expected;
        uint8_t lines = 0;
        // A fixed seed makes the file the same in each run, so a failure can be repeated.
        uint32_t noise = 12345;
        // The lines move by 1 to 3 modulo 8, never by 0, so each step is a real change. 300000
        // samples at 64 channels come to 2.4 MB, far more than one machine word or a small buffer
        // holds.
        for (uint64_t sample = 0; sample < 300000; ++sample) {
            // A change of the lines after runs of 0 to 36 samples, the run lengths cycling.
            if (sample % 37 == (sample / 37) % 37)
                lines = static_cast<uint8_t>((lines + 1 + sample % 3) & 7);
            // The first sample is recorded even though all lines are low; after that only a state
            // unlike the last one is.
            if (expected.empty() || expected.back().lines != lines)
                expected.push_back({sample, lines});
            std::string bytes(unit, '\0');
            for (unsigned b = 0; b < unit; ++b) {
                // A linear congruential generator modulo 2^32. Its low bits repeat after short
                // periods, so the byte is taken from bit 16 up.
                noise = noise * 1103515245u + 12345u;
                bytes[b] = static_cast<char>(noise >> 16);
            }
            // Sets or clears one channel's bit and leaves its neighbours. Channel 20 is bit 4 of
            // byte 2. The casts bring the int results back to char.
            auto put = [&](unsigned channel, bool high) {
                char mask = static_cast<char>(1u << (channel % 8));
                bytes[channel / 8] = static_cast<char>(high ? bytes[channel / 8] | mask
                                                            : bytes[channel / 8] & ~mask);
            };
            // The lines must be written after the noise, which fills whole bytes and would
            // overwrite them.
            put(ce_at, (lines & ce) != 0);
            put(cl_at, (lines & cl) != 0);
            put(di_at, (lines & di) != 0);
            samples += bytes;
        }
        std::string path =
            write_scratch_file("noisy" + std::to_string(w.channels) + ".bin", samples);
        recorder rec(named(w.ce, w.cl, w.di));
        std::string error;
        ASSERT_TRUE(sigrok_path(
            path, "binary",
            {{"numchannels", std::to_string(w.channels)}, {"samplerate", "1000000"}}, &rec, &error))
            << error;
        // Any change of another channel taken for one of the lines would add an entry or move one.
        EXPECT_EQ(rec.recorded().changes, expected);
        EXPECT_EQ(rec.recorded().end_position, 299999u);
    }
}

// An unknown format is told by the file's path, an unknown option by the format's name and the
// options it does have, so the user can correct the command line. The file's content does not
// matter to either refusal.
TEST(SigrokReader, NamesTheFormatsAndOptionsItDoesNotKnow) {
    std::string path = write_scratch_file("x.csv", "CE,CL,DI\n0,0,0\n");
    recorder rec;
    std::string error;
    EXPECT_FALSE(sigrok_path(path, "nosuch", {}, &rec, &error));
    EXPECT_EQ(error, path + ": libsigrok has no input format \"nosuch\"");
    EXPECT_FALSE(sigrok_path(path, "binary", {{"speed", "1"}}, &rec, &error));
    EXPECT_EQ(error,
              "input format binary has no option \"speed\" (it has: numchannels, samplerate)");
}

// Only the start of each message is compared, as rfind with position 0 finds a match there or
// nowhere; the rest may vary, such as the reason libsigrok gives.
TEST(SigrokReader, SaysWhenACaptureHoldsNoSamples) {
    std::string path = write_scratch_file("empty.bin", "");
    recorder rec;
    std::string error;
    EXPECT_FALSE(sigrok_path(path, "binary", {{"samplerate", "1000"}}, &rec, &error));
    EXPECT_EQ(error.rfind(path + ": no samples", 0), 0u) << error;
    // The same empty file, now offered as a session: it fails as an unreadable archive before
    // samples are looked for.
    EXPECT_FALSE(sigrok_session_read(path.c_str(), &rec, &error));
    EXPECT_EQ(error.rfind(path + ": libsigrok cannot read it as a sigrok session (.sr): ", 0), 0u)
        << error;
}

} // namespace
