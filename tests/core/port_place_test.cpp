// Which register of which port an address is, with the first port at the standard base, at
// the second's, at a card's and at the highest base the setting allows.
#include "portmap/port_map.h"

#include <gtest/gtest.h>

namespace {

struct place_case {
    uint16_t first_base;
    uint16_t address;
    which_port port;
    uint16_t offset;
    bool drives_chip;
};

const place_case cases[] = {
    {0x378, 0x377, no_port, 0, false},
    {0x378, 0x378, first_port, data_register, true},
    {0x378, 0x379, first_port, status_register, false},
    {0x378, 0x37A, first_port, control_register, false},
    {0x378, 0x37B, no_port, 0, false},
    {0x378, 0x277, no_port, 0, false},
    {0x378, 0x278, second_port, data_register, false},
    {0x378, 0x279, second_port, status_register, false},
    {0x378, 0x27A, second_port, control_register, false},
    {0x378, 0x27B, no_port, 0, false},
    {0x378, 0x0000, no_port, 0, false},
    // A card's base moves the first port and leaves the second where it is.
    {0xD010, 0xD00F, no_port, 0, false},
    {0xD010, 0xD010, first_port, data_register, true},
    {0xD010, 0xD011, first_port, status_register, false},
    {0xD010, 0xD012, first_port, control_register, false},
    {0xD010, 0xD013, no_port, 0, false},
    {0xD010, 0x378, no_port, 0, false},
    {0xD010, 0x27A, second_port, control_register, false},
    // Near the top of I/O space: nothing wraps around to the bottom.
    {0xFFF8, 0xFFF7, no_port, 0, false},
    {0xFFF8, 0xFFF8, first_port, data_register, true},
    {0xFFF8, 0xFFF9, first_port, status_register, false},
    {0xFFF8, 0xFFFA, first_port, control_register, false},
    {0xFFF8, 0xFFFB, no_port, 0, false},
    {0xFFF8, 0xFFFF, no_port, 0, false},
    {0xFFF8, 0x0000, no_port, 0, false},
    {0xFFF8, 0x0002, no_port, 0, false},
    // The first port on the second's base takes its registers.
    {0x278, 0x278, first_port, data_register, true},
    {0x278, 0x27A, first_port, control_register, false},
    {0x278, 0x378, no_port, 0, false},
};

TEST(PortPlace, NamesTheRegisterOfEachPortAndNothingOutside) {
    for (const place_case& c : cases) {
        port_place place = port_place_of(c.address, c.first_base);
        std::string where = testing::PrintToString(c.address) + " with the first port at " +
                            testing::PrintToString(c.first_base);
        EXPECT_EQ(place.port, c.port) << where;
        EXPECT_EQ(place.offset, c.offset) << where;
        EXPECT_EQ(is_chip_data_register(place), c.drives_chip) << where;
    }
}

} // namespace
