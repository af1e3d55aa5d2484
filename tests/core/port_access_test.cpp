// Register access through a recording port library found by the tool's ordinary search.
#include "platform/loader.h"
#include "port/port.h"
#include "recording_port.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

namespace {

// One base selection and the three register addresses it must lead to.
struct register_case {
    uint8_t selection;
    int data_address, status_address, control_address;
};

class Registers : public testing::TestWithParam<register_case> {
  protected:
    // Each case opens the port afresh. If this assertion fails the test body is skipped, but
    // TearDown still runs and closes.
    void SetUp() override { ASSERT_EQ(port_open(GetParam().selection), 0); }
    void TearDown() override { EXPECT_EQ(port_close(), 0); }
};

TEST_P(Registers, AreAddressedFromTheSelectedBase) {
    register_case c = GetParam();
    // Empties the record, so that the comparison below sees just the accesses made from here on.
    take_accesses();
    port_write_data(5);
    port_write_data(0x12345); // only the low 16 bits travel
    port_write_control(0x0C);
    int status = port_read_status();
    int data = port_read_data();
    // Each entry is direction (1 for a write, 0 for a read), address and value, compared in call
    // order. The expected read values are the address with the top bit set, so a read from the
    // wrong register shows up.
    EXPECT_EQ(take_accesses(),
              (std::vector<port_access>{{1, c.data_address, 5},
                                        {1, c.data_address, 0x2345},
                                        {1, c.control_address, 0x0C},
                                        {0, c.status_address, 0x8000 | c.status_address},
                                        {0, c.data_address, 0x8000 | c.data_address}}));
    // The library's 16-bit results are signed: the top bit extends.
    EXPECT_EQ(status, static_cast<int16_t>(0x8000 | c.status_address));
    // For address 0x378 the value 0x8378 has its sign bit set, so a result that was not
    // sign-extended would be positive and fail.
    EXPECT_LT(data, 0);
}

// Selection 255 expects the same addresses as selection 1.
INSTANTIATE_TEST_SUITE_P(, Registers,
                         testing::Values(register_case{0, 0x378, 0x379, 0x37A},
                                         register_case{1, 0x278, 0x279, 0x27A},
                                         register_case{255, 0x278, 0x279, 0x27A}));

TEST(PortLifecycle, CloseReleasesTheLibraryAndLeavesTheModuleInert) {
    ASSERT_EQ(port_open(0), 0);
    void* while_open = recording_library_loaded();
    ASSERT_NE(while_open, nullptr);
    dlclose(while_open); // drop the reference the check took
    EXPECT_EQ(port_close(), 0);
    // Null here shows that port_close gave up the last reference; had the check above kept its
    // own, the library would still be loaded.
    EXPECT_EQ(recording_library_loaded(), nullptr);
    // With the port closed, writes must be harmless and reads must give 0.
    port_write_data(1);
    port_write_control(1);
    EXPECT_EQ(port_read_data(), 0);
    EXPECT_EQ(port_read_status(), 0);
    EXPECT_EQ(port_close(), 0) << "closing twice is harmless";
}

TEST(Loader, FreeLibraryRefusesANullHandle) {
    EXPECT_EQ(FreeLibrary(nullptr), 0);
}

} // namespace
