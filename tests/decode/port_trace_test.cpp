// The port-trace core with the first port moved to a card's base: the chip follows the base,
// the standard first port's addresses become ignored accesses, and the second port stays.
#include "readers/port_trace.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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
    std::string path = testing::TempDir() + "decode_card.trace";
    std::ofstream(path, std::ios::binary) << "out d010 0\n"
                                             "out 0378 7\n"
                                             "in d011 7f\n"
                                             "out d012 4\n"
                                             "out 0278 7\n"
                                             "out d010 4\n"
                                             "in 037a ff\n"
                                             "out d010 5\n"
                                             "out d013 1\n";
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

} // namespace
