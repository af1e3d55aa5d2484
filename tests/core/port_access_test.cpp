// Register access through a recording port library found by the tool's ordinary search.
#include "platform/loader.h"
#include "port/port.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <vector>

namespace {

struct access {
    int write;
    int address;
    int value;
    bool operator==(const access&) const = default;
};

std::ostream& operator<<(std::ostream& os, const access& a) {
    return os << (a.write ? "out " : "in ") << std::hex << a.address << " " << a.value;
}

// The library port_open loaded, if it is loaded.
void* loaded_library() {
    return dlopen("libinpout32.so", RTLD_NOW | RTLD_NOLOAD);
}

std::vector<access> accesses() {
    void* lib = loaded_library();
    if (lib == nullptr)
        return {};
    auto take = reinterpret_cast<int (*)(int*, int)>(dlsym(lib, "fixture_accesses"));
    int raw[3 * 64];
    int n = take(raw, 64);
    dlclose(lib);
    std::vector<access> out;
    for (int i = 0; i < n; ++i)
        out.push_back({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
    return out;
}

struct register_case {
    uint8_t selection;
    int data_address, status_address, control_address;
};

class Registers : public testing::TestWithParam<register_case> {
  protected:
    void SetUp() override { ASSERT_EQ(port_open(GetParam().selection), 0); }
    void TearDown() override { EXPECT_EQ(port_close(), 0); }
};

TEST_P(Registers, AreAddressedFromTheSelectedBase) {
    register_case c = GetParam();
    accesses();
    port_write_data(5);
    port_write_data(0x12345); // only the low 16 bits travel
    port_write_control(0x0C);
    int status = port_read_status();
    int data = port_read_data();
    EXPECT_EQ(accesses(), (std::vector<access>{{1, c.data_address, 5},
                                               {1, c.data_address, 0x2345},
                                               {1, c.control_address, 0x0C},
                                               {0, c.status_address, 0x8000 | c.status_address},
                                               {0, c.data_address, 0x8000 | c.data_address}}));
    // The library's 16-bit results are signed: the top bit extends.
    EXPECT_EQ(status, static_cast<int16_t>(0x8000 | c.status_address));
    EXPECT_LT(data, 0);
}

INSTANTIATE_TEST_SUITE_P(, Registers,
                         testing::Values(register_case{0, 0x378, 0x379, 0x37A},
                                         register_case{1, 0x278, 0x279, 0x27A},
                                         register_case{255, 0x278, 0x279, 0x27A}));

TEST(PortLifecycle, CloseReleasesTheLibraryAndLeavesTheModuleInert) {
    ASSERT_EQ(port_open(0), 0);
    void* while_open = loaded_library();
    ASSERT_NE(while_open, nullptr);
    dlclose(while_open); // drop the reference the check took
    EXPECT_EQ(port_close(), 0);
    EXPECT_EQ(loaded_library(), nullptr);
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
