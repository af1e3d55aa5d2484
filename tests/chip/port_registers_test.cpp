// The virtual chip's port as the tool finds it: the first port at the base LC75824_PORT_BASE
// sets, and the control register's bit 5, which turns the data lines into inputs so that data
// writes stay in the register and never reach the chip.
#include "chip_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test here runs with both logs on: the access log shows what was asked of the port, the
// transfer log what reached the chip.
class PortRegisters : public chip_folder_test {
  protected:
    void SetUp() override {
        // The base sets up first, because path needs its folder.
        chip_folder_test::SetUp();
        setenv("VCHIP_LOG", path("access.log").c_str(), 1);
        setenv("VCHIP_TRANSFERS", path("transfers.log").c_str(), 1);
    }
    // Takes the address as an argument because the data register moves with the base.
    void play(uint16_t address, const wire_writes& writes) {
        for (uint8_t value : writes)
            vport_write(port, address, value);
    }
};

// Lines of the transfer log that are transfers (not the summary).
int transfers_in(const std::string& log) {
    int count = 0;
    // The first match is the first line's start. Later ones must follow a line feed, so the word
    // inside a line is not counted. The summary says "transfers", with no space after the r, so a
    // log holding only the summary gives 0.
    for (size_t at = log.find("transfer "); at != std::string::npos;
         at = log.find("\ntransfer ", at + 1))
        ++count;
    return count;
}

// Plays one configure at the new base and uses the three registers there, then tries the old
// address and the second port.
TEST_F(PortRegisters, ASetBaseMovesTheFirstPortAndTheChipWithIt) {
    setenv("LC75824_PORT_BASE", "0xD010", 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(vport_attach(port));
    play(0xD010, tool_configure(0, 0, 0));
    EXPECT_EQ(vport_read(port, 0xD011), 0x7F) << "status at base + 1";
    vport_write(port, 0xD012, 0x0C);
    EXPECT_EQ(vport_read(port, 0xD012), 0x0C) << "control at base + 2";
    // Were the chip still listening here, the 4 would raise CE. Instead this is the one ignored
    // access that the message reports.
    vport_write(port, 0x378, 4);    // no port there any more: ignored
    vport_write(port, 0x27A, 0x05); // the second port stays where it was
    EXPECT_EQ(vport_read(port, 0x27A), 0x05);
    vport_detach(port);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(transfers_in(file("transfers.log")), 1) << file("transfers.log");
    EXPECT_NE(file("transfers.log").find("latched"), std::string::npos);
    EXPECT_NE(err.find("1 ignored accesses"), std::string::npos) << err;
    std::string log = file("access.log");
    // A base other than the usual one is stated before the first access. The control has its usual
    // value and gets no line.
    EXPECT_TRUE(log.starts_with("# base 0xd010\nout 0xd010 0x0000\n")) << log.substr(0, 40);
    // An ignored write is still logged.
    EXPECT_NE(log.find("out 0x0378 0x0004\n"), std::string::npos);
}

// The tool's start-up transfer with the lines as inputs, then again once bit 5 is cleared.
TEST_F(PortRegisters, DataWritesWhileBit5IsSetDoNotReachTheChip) {
    // 0x2C is bit 5, 0x20, with 0x0C, the value written later to clear it.
    setenv("VCHIP_CONTROL", "0x2C", 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(vport_attach(port));
    EXPECT_EQ(vport_read(port, 0x37A), 0x2C) << "the control register starts as set";
    wire_writes configure = tool_configure(0, 0, 0);
    play(0x378, configure);
    EXPECT_EQ(vport_read(port, 0x378), configure.back()) << "the register keeps what was written";
    // Read before the detach, while bit 5 is still set, so that the second configure cannot hide a
    // transfer from the first.
    EXPECT_EQ(transfers_in(file("transfers.log")), 0) << "the chip saw the writes";
    // Only bit 5 changes, so the same 220 writes now reach the chip.
    vport_write(port, 0x37A, 0x0C);
    play(0x378, configure);
    vport_detach(port);
    std::string err = testing::internal::GetCapturedStderr();
    std::string transfers = file("transfers.log");
    EXPECT_EQ(transfers_in(transfers), 1) << transfers;
    // Data writes are numbered whether they were driven or not, as the access log lists them:
    // the second configure is writes 221 to 440.
    EXPECT_NE(transfers.find("transfer 1, writes 247-440:"), std::string::npos) << transfers;
    // The 220 are the first configure. The message has its own line and there is no summary of
    // anomalies, as writes that were not driven are not counted as such.
    EXPECT_EQ(err, std::string(virtual_chip_notice) +
                       "inpout32: virtual chip: 220 data writes not driven: control bit 5 made "
                       "the data lines inputs\n");
    std::string log = file("access.log");
    EXPECT_TRUE(log.starts_with("# control 0x002c\nin 0x037a 0x002c\n")) << log.substr(0, 40);
    // In order: the control line, the read of 0x37A, the first configure, the read of 0x378, the
    // write that clears bit 5 and the second configure, 444 lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 1 + 220 + 1 + 1 + 220)
        << "the control at load, then every access logged, driven or not";
}

// Sets bit 5 on one port at a time: first on the chip's port from the setting, 32 being 0x20 in
// decimal, then on the second port only.
TEST_F(PortRegisters, Bit5OnTheSecondPortLeavesTheChipDriven) {
    setenv("VCHIP_CONTROL", "32", 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(vport_attach(port));
    EXPECT_EQ(vport_read(port, 0x27A), 0) << "only the chip's port starts as set";
    // Has to come before the configure, or its writes would not be driven.
    vport_write(port, 0x37A, 0);
    vport_write(port, 0x27A, 0x20);
    play(0x378, tool_configure(0, 0, 0));
    vport_detach(port);
    // The notice alone means that no data write was held back.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), virtual_chip_notice);
    EXPECT_EQ(transfers_in(file("transfers.log")), 1);
}

struct refused_setting {
    const char* name;
    const char* value;
    // The text up to the refused value; the test adds the value in quotes and the line feed.
    const char* message;
};

class RefusedSetting : public PortRegisters, public testing::WithParamInterface<refused_setting> {};

// Each case sets one bad value on top of the two log settings from SetUp.
TEST_P(RefusedSetting, RefusesTheLoadNamingTheValue) {
    const refused_setting& c = GetParam();
    setenv(c.name, c.value, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vport_attach(port));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(virtual_chip_notice) + c.message + "\"" + c.value + "\"\n");
    // VCHIP_LOG is set, so a missing file shows that the values are checked before the log is
    // opened.
    EXPECT_FALSE(fs::exists(dir / "access.log")) << "a refused load creates no file";
}

// Both texts end in "not " because the quoted value follows directly.
constexpr char base_refused[] =
    "inpout32: LC75824_PORT_BASE must be a multiple of 4 from 0x100 to 0xFFF8, in hexadecimal "
    "with 0x (0xD010) or in decimal (53264), not ";
constexpr char control_refused[] =
    "inpout32: VCHIP_CONTROL must be a byte, 0 to 255 in decimal or 0x0 to 0xFF in "
    "hexadecimal, not ";

// The base cases are a multiple of 4 below 0x100, a number in range that is no multiple of 4, and
// a word. The control cases are one past 255 in both notations, 0x without digits, a wrong digit,
// a sign, a trailing space and a number too large for 64 bits.
INSTANTIATE_TEST_SUITE_P(
    , RefusedSetting,
    testing::Values(refused_setting{"LC75824_PORT_BASE", "0xFC", base_refused},
                    refused_setting{"LC75824_PORT_BASE", "0xD011", base_refused},
                    refused_setting{"LC75824_PORT_BASE", "lpt1", base_refused},
                    refused_setting{"VCHIP_CONTROL", "256", control_refused},
                    refused_setting{"VCHIP_CONTROL", "0x100", control_refused},
                    refused_setting{"VCHIP_CONTROL", "0x", control_refused},
                    refused_setting{"VCHIP_CONTROL", "0x2g", control_refused},
                    refused_setting{"VCHIP_CONTROL", "-1", control_refused},
                    refused_setting{"VCHIP_CONTROL", "20 ", control_refused},
                    refused_setting{"VCHIP_CONTROL", "99999999999999999999", control_refused}),
    [](const testing::TestParamInfo<refused_setting>& param_info) {
        // The index keeps the names apart, since several cases share a variable. The value cannot
        // serve, as a test name may not hold a space or a minus sign.
        return std::string(param_info.param.name) + "_" + std::to_string(param_info.index);
    });

} // namespace
