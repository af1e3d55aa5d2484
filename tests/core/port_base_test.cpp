// How a value of the base setting is read: the forms accepted, and everything else refused.
#include "portmap/port_map.h"

#include <gtest/gtest.h>

namespace {

struct base_case {
    const char* text;
    port_base_reading reading;
    uint16_t base; // when valid
};

const base_case cases[] = {
    {nullptr, port_base_unset, 0},
    {"", port_base_unset, 0},
    {"0xD010", port_base_valid, 0xD010},
    {"0xd010", port_base_valid, 0xD010},
    {"0XDC00", port_base_valid, 0xDC00},
    {"53264", port_base_valid, 0xD010},
    {"0x100", port_base_valid, 0x100},
    {"256", port_base_valid, 0x100},
    {"0xFFF8", port_base_valid, 0xFFF8},
    {"0x0378", port_base_valid, 0x378},
    {"0xFC", port_base_invalid, 0},    // motherboard range
    {"0", port_base_invalid, 0},       //
    {"0xFFFC", port_base_invalid, 0},  // base + 2 would pass the end of I/O space
    {"0x10000", port_base_invalid, 0}, // beyond 16 bits
    {"0x1000000000", port_base_invalid, 0},
    {"99999999999999999999", port_base_invalid, 0},
    {"0xD012", port_base_invalid, 0}, // not a multiple of 4
    {"0x", port_base_invalid, 0},
    {"D010", port_base_invalid, 0},    // hexadecimal without 0x
    {"0xD010 ", port_base_invalid, 0}, // trailing characters
    {" 0xD010", port_base_invalid, 0},
    {"53264k", port_base_invalid, 0},
    {"+53264", port_base_invalid, 0},
    {"-888", port_base_invalid, 0},
    {"0x-378", port_base_invalid, 0},
};

TEST(PortBase, ReadsTheAcceptedFormsAndRefusesTheRest) {
    for (const base_case& c : cases) {
        uint16_t base = 0x1234;
        EXPECT_EQ(port_base_read(c.text, &base), c.reading) << (c.text ? c.text : "(null)");
        EXPECT_EQ(base, c.reading == port_base_valid ? c.base : 0x1234)
            << (c.text ? c.text : "(null)");
    }
}

} // namespace
