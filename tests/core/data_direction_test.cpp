// The data lines made to drive, over a fake control register: the register's reads and
// writes, and what standard error says.
#include "port/data_direction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A port card's control register, above 0x7FFF: negative as the library's signed address.
constexpr uint16_t control_at = 0xD012;

// The fake port: its control register, whether it obeys bit 5 (a plain port reads bits 5 to 7
// as 1 whatever was written), and every access in order.
uint8_t control = 0;
bool obeys_bit5 = true;
std::vector<std::string> accesses;

std::string access(const char* direction, int16_t address, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s 0x%04x 0x%02x", direction,
                  static_cast<unsigned>(static_cast<uint16_t>(address)), value);
    return text;
}

int16_t INPOUT32_CALL read_control(int16_t address) {
    accesses.push_back(access("in", address, control));
    return control;
}

void INPOUT32_CALL write_control(int16_t address, int16_t value) {
    accesses.push_back(access("out", address, static_cast<uint16_t>(value)));
    control = static_cast<uint8_t>(obeys_bit5 ? value : value | 0xE0);
}

struct direction_case {
    const char* name;
    uint8_t control;
    bool obeys_bit5;
    std::vector<std::string> accesses;
    bool said;
};

const direction_case cases[] = {
    {"bit 5 set, cleared by the write",
     0xEC,
     true,
     {"in 0xd012 0xec", "out 0xd012 0xcc", "in 0xd012 0xcc"},
     true},
    {"bit 5 set, reads set after the write",
     0xEC,
     false,
     {"in 0xd012 0xec", "out 0xd012 0xcc", "in 0xd012 0xec"},
     false},
    {"bit 5 clear", 0xCC, true, {"in 0xd012 0xcc"}, false},
};

TEST(DataDirection, ClearsBit5OnlyWhenSetAndSaysSoOnlyWhenItTook) {
    for (const direction_case& c : cases) {
        control = c.control;
        obeys_bit5 = c.obeys_bit5;
        accesses.clear();
        testing::internal::CaptureStderr();
        port_make_data_lines_drive(read_control, write_control, static_cast<int16_t>(control_at));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(accesses, c.accesses) << c.name;
        EXPECT_EQ(said, c.said ? "lc75824-test: the port's data lines were inputs (control bit "
                                 "5 set, left so by another program or the firmware); they now "
                                 "drive the chip\n"
                               : "")
            << c.name;
    }
}

} // namespace
