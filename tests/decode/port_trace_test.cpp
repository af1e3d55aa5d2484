// The port-trace core with the first port moved to a card's base: the chip follows the base,
// the standard first port's addresses become ignored accesses, and the second port stays; the
// control register's bit 5 keeps data writes from the chip; a trace that writes only elsewhere
// is refused, naming where it writes. And the access log's lines that say the port.
#include "readers/access_log_reader.h"
#include "readers/port_trace.h"
#include "recorder.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// "out ADDRESS VALUE" or "in ADDRESS VALUE", both in hexadecimal.
bool take_access(const text_lines*, std::string_view line, port_trace* trace, std::string*) {
    char direction[4] = {};
    unsigned address = 0;
    unsigned value = 0;
    std::string text(line);
    if (std::sscanf(text.c_str(), "%3s %x %x", direction, &address, &value) != 3)
        return false;
    port_trace_access(trace, std::string(direction) == "out", static_cast<uint16_t>(address),
                      static_cast<uint16_t>(value));
    return true;
}

TEST(PortTrace, FollowsTheChipToTheBaseItIsGiven) {
    std::string path = write_scratch_file("card.trace", "out d010 0\n"
                                                        "out 0378 7\n"
                                                        "in d011 7f\n"
                                                        "out d012 4\n"
                                                        "out 0278 7\n"
                                                        "out d010 4\n"
                                                        "in 037a ff\n"
                                                        "out d010 5\n"
                                                        "out d013 1\n");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    recorder rec;
    std::string error;
    EXPECT_TRUE(port_trace_read(file, path.c_str(), take_access, &rec, &error, 0xD010)) << error;
    std::fclose(file);
    const recording& r = rec.recorded();
    EXPECT_EQ(r.changes, (std::vector<recorded_change>{
                             {1, 0}, {2, chip_line_ce}, {3, chip_line_ce | chip_line_di}}));
    EXPECT_EQ(r.end_position, 3u);
    // 0x378, 0x37A and base + 3.
    EXPECT_EQ(r.ignored, 3u);
}

// Reads `content` with take_access above, the first port at `base`.
bool read_trace(const std::string& content, recorder* rec, std::string* error,
                uint16_t base = first_port_base) {
    std::string path = write_scratch_file("port.trace", content);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = port_trace_read(file, "port.trace", take_access, rec, error, base);
    std::fclose(file);
    return ok;
}

// Bit 5 set around three writes: they keep their numbers but never reach the chip (write 6,
// the state before them, is no change), and the capture ends at the last write that did. The second
// port's bit 5 and a read of the control register change nothing.
TEST(PortTrace, DataWritesWhileBit5IsSetReachNoChip) {
    recorder rec;
    std::string error;
    EXPECT_TRUE(read_trace("out 0378 1\n"
                           "out 027a 20\n"
                           "out 0378 4\n"
                           "out 037a 2c\n"
                           "out 0378 5\n"
                           "out 0378 0\n"
                           "in 037a 0c\n"
                           "out 0378 7\n"
                           "out 037a 0c\n"
                           "out 0378 4\n"
                           "out 0378 6\n"
                           "out 037a 20\n"
                           "out 0378 0\n",
                           &rec, &error))
        << error;
    const recording& r = rec.recorded();
    EXPECT_EQ(r.changes,
              (std::vector<recorded_change>{
                  {1, chip_line_di}, {2, chip_line_ce}, {7, chip_line_ce | chip_line_cl}}));
    EXPECT_EQ(r.undriven, 4u);
    EXPECT_EQ(r.end_position, 7u);
    EXPECT_EQ(r.ignored, 0u);
}

// Writes that never reach the chip's data register: the trace was read at the wrong base.
TEST(PortTrace, RefusesATraceThatWritesOnlyElsewhere) {
    const struct {
        const char* name;
        std::string trace;
        uint16_t base;
        const char* refusal; // null: read
    } cases[] = {
        {"card", "in d012 0\nout d010 0\nout d010 4\nout d010 5\n", first_port_base,
         "port.trace: 3 writes to 0xd010, none to 0x378: give --port-base 0xd010"},
        {"one write", "out d010 0\n", first_port_base,
         "port.trace: 1 write to 0xd010, none to 0x378: give --port-base 0xd010"},
        {"the standard port, read at a card's", "out 037a 0\nout 0378 1\nout 0378 0\n", 0xD010,
         "port.trace: 2 writes to 0x378, 1 to 0x37a, none to 0xd010: give --port-base 0x378"},
        {"the second port", "out 0278 1\nout 0278 2\n", first_port_base,
         "port.trace: 2 writes to 0x278, none to 0x378: give --port-base 0x278"},
        {"many addresses",
         "out 0101 1\nout 0102 1\nout 0103 1\nout 0105 1\nout 0106 1\nout 0107 1\nout 0107 1\n",
         first_port_base,
         "port.trace: 2 writes to 0x107, 1 to 0x101, 1 to 0x102, 1 to 0x103, 2 to 2 other "
         "addresses, none to 0x378: give --port-base BASE, the card's base"},
        {"reads only", "in d012 0\nin d011 7f\n", first_port_base, nullptr},
        {"nothing", "", first_port_base, nullptr},
        {"the chip's register once", "out d010 0\nout 0378 1\n", first_port_base, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder rec;
        std::string error;
        EXPECT_EQ(read_trace(c.trace, &rec, &error, c.base), c.refusal == nullptr);
        EXPECT_EQ(error, c.refusal == nullptr ? "" : c.refusal);
        EXPECT_TRUE(rec.recorded().ended) << "the capture is ended before it is refused";
    }
}

// The access log's own lines: the base and the control register from where they stand, any
// other '#' line a comment, a base no card can have a fault.
TEST(AccessLogReader, FollowsTheBaseAndControlTheLogNames) {
    std::string path = write_scratch_file("card.log", "# base 0xd010\n"
                                                      "# control 0x0020\n"
                                                      "# a comment\n"
                                                      "out 0xd010 0x0001\n"
                                                      "out 0xd012 0x0000\n"
                                                      "out 0xd010 0x0004\n"
                                                      "out 0x0378 0x0005\n"
                                                      "# base 0x0378\n"
                                                      "out 0x0378 0x0005\n");
    recorder rec;
    std::string error;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(access_log_read(file, path.c_str(), &rec, &error)) << error;
    std::fclose(file);
    const recording& r = rec.recorded();
    EXPECT_EQ(r.changes,
              (std::vector<recorded_change>{{2, chip_line_ce}, {3, chip_line_ce | chip_line_di}}));
    EXPECT_EQ(r.undriven, 1u);
    EXPECT_EQ(r.ignored, 1u);

    const char form[] = " (a multiple of 4 from 0x100 to 0xFFF8, in hexadecimal with 0x (0xD010) "
                        "or in decimal (53264)), not ";
    const struct {
        const char* line;
        std::string message;
    } faults[] = {
        {"# base 0xd011",
         std::string(":2: expected \"# base 0xd010\"") + form + "\"# base 0xd011\""},
        {"# base 53264", std::string(":2: expected \"# base 0xd010\"") + form + "\"# base 53264\""},
        {"# control 0x2c 0x00", ":2: expected \"# control 0x002c\", not \"# control 0x2c 0x00\""},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.line);
        path =
            write_scratch_file("bad.log", std::string("out 0x0378 0x0001\n") + fault.line + "\n");
        file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        recorder bad;
        EXPECT_FALSE(access_log_read(file, path.c_str(), &bad, &error));
        std::fclose(file);
        EXPECT_EQ(error, path + fault.message);
    }
}

} // namespace
