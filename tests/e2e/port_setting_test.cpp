// The built tool on a port at a base of its own (LC75824_PORT_BASE) and on ports whose data lines
// it finds turned into inputs (control bit 5), run as the operator runs it: standard output
// byte for byte as on a standard port, what standard error says, the exit status, and the port
// accesses the library saw.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr char lines_were_inputs[] =
    "lc75824-test: the port's data lines were inputs (control bit 5 set, left so by another "
    "program or the firmware); they now drive the chip\n";

// Splits a log at its line feeds, which are dropped. An empty file gives no lines, and a last line
// without a line feed still counts: end is then npos, and substr stops at the end of the text.
std::vector<std::string> lines_of_file(const fs::path& path) {
    std::vector<std::string> lines;
    std::string text = read_file(path);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// One access as the log spells it, in lower-case hexadecimal padded to four digits: access("in",
// 0x37A, 0x2C) gives "in 0x037a 0x002c".
std::string access(const char* direction, unsigned address, unsigned value) {
    char line[32];
    std::snprintf(line, sizeof line, "%s 0x%04x 0x%04x", direction, address, value);
    return line;
}

// The access log's first line for a port other than the standard one ("# base 0xd010").
std::string port_said(const char* name, unsigned value) {
    // The same form announces a preset control register: port_said("control", 0x2C) gives "#
    // control 0x002c".
    char line[32];
    std::snprintf(line, sizeof line, "# %s 0x%04x", name, value);
    return line;
}

// A case without a base needs a value that is not null, because the refusal message quotes it.
struct base_case {
    const char* name;
    const char* value;            // null: unset
    std::optional<unsigned> base; // the base driven; none: refused
};

// The base expected when the setting is unset or empty. Its control register is two above, at
// 0x37A.
constexpr unsigned standard = 0x378;

class PortBase : public testing::TestWithParam<base_case> {};

TEST_P(PortBase, MovesTheFirstPortOrRefusesTheStartUntouched) {
    const base_case& c = GetParam();
    fs::path log = scratch(std::string("base-") + c.name + ".log");
    fs::path transfers = scratch(std::string("base-") + c.name + ".transfers");
    // A log left by an earlier run would defeat the check below that a refused start creates none.
    fs::remove(log);
    fs::remove(transfers);
    run_options options{{"VCHIP_LOG=" + log.string(), "VCHIP_TRANSFERS=" + transfers.string()}, ""};
    // A null value adds no setting, while an empty string passes "LC75824_PORT_BASE=". Both cases
    // expect the standard base.
    if (c.value != nullptr)
        options.env.push_back(std::string("LC75824_PORT_BASE=") + c.value);
    run_result r = run_program({TOOL_PATH}, "200\n", options);

    // A refusal comes before the port library is loaded, so there is neither an access log nor the
    // virtual chip's notice on standard error, just the tool's own message quoting the value as
    // given.
    if (!c.base) {
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, open_failed);
        EXPECT_EQ(r.err, std::string("lc75824-test: LC75824_PORT_BASE is \"") + c.value +
                             "\", which is not a port base: it must be a multiple of 4 from "
                             "0x100 to 0xFFF8, in hexadecimal with 0x (0xD010) or in decimal "
                             "(53264)\n");
        EXPECT_FALSE(fs::exists(log)) << "the library was loaded";
        return;
    }
    unsigned base = *c.base;
    std::string said;
    // The tool names the base on standard error only when it differs from the standard one, in
    // capitals whatever the spelling: "0XdC00" is reported as 0xDC00.
    if (base != standard) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "lc75824-test: driving the parallel port at base 0x%X "
                      "(LC75824_PORT_BASE)\n",
                      base);
        said = line;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startup().out);
    EXPECT_EQ(r.err, virtual_chip_notice + said);
    std::vector<std::string> accesses = lines_of_file(log);
    std::vector<std::string> want;
    if (base != standard)
        want.push_back(port_said("base", base));
    // The control register is read before any data write. It reads 0 here since no VCHIP_CONTROL
    // is set, so bit 5 is clear and no control write follows. At base 0xD010 the line is "in
    // 0xd012 0x0000".
    want.push_back(access("in", base + 2, 0));
    for (uint8_t write : startup().writes)
        want.push_back(access("out", base, write));
    // Comparing the whole list also catches a stray access to another address or after the
    // start-up transfer.
    EXPECT_EQ(accesses, want);
    EXPECT_NE(read_file(transfers).find(": latched"), std::string::npos)
        << "the chip was not driven";
}

// The edges are tested from both sides: 0xFC and 0xFFFC are multiples of 4, so the range alone
// refuses them. Leading zeros do not make a number too long, as many_digits shows, whereas the
// overflowing value is ten times 2^64 and does not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    , PortBase,
    testing::Values(base_case{"unset", nullptr, standard}, base_case{"empty", "", standard},
                    base_case{"hex", "0xD010", 0xD010},
                    base_case{"hex_capital_x", "0XdC00", 0xDC00},
                    base_case{"decimal", "53264", 0xD010}, base_case{"lowest", "0x100", 0x100},
                    base_case{"highest", "65528", 0xFFF8},
                    base_case{"below_0x100", "0xFC", std::nullopt},
                    base_case{"above_0xFFF8", "0xFFFC", std::nullopt},
                    base_case{"past_16_bits", "65536", std::nullopt},
                    base_case{"many_digits", "0x0000000000000000D010", 0xD010},
                    base_case{"overflowing", "184467440737095516160", std::nullopt},
                    base_case{"not_a_multiple_of_4", "0xD011", std::nullopt},
                    base_case{"not_a_number", "LPT1", std::nullopt},
                    base_case{"prefix_alone", "0x", std::nullopt},
                    base_case{"trailing_blank", "0xD010 ", std::nullopt},
                    base_case{"leading_blank", " 0xD010", std::nullopt},
                    base_case{"signed", "+53264", std::nullopt},
                    base_case{"hex_digits_without_0x", "D010", std::nullopt}),
    [](const testing::TestParamInfo<base_case>& param_info) {
        return std::string(param_info.param.name);
    });

// A case runs either on the virtual chip, with control as its register's starting value, or on a
// fixture library found through library_dir, where control is not used and stays null.
struct lines_case {
    const char* name;
    const char* library_dir; // null: the virtual chip beside the tool
    const char* control;     // VCHIP_CONTROL for the virtual chip
    bool said;
    std::vector<std::string> control_accesses; // the fixtures' log, or the access log's head
};

class DataLines : public testing::TestWithParam<lines_case> {};

// Whatever the port made of bit 5, the session shows and sends exactly what it does on a port
// whose lines were never reversed; standard error speaks only when clearing the bit took.
TEST_P(DataLines, AreMadeToDriveAndSaidSoOnlyWhenTheyWereInputs) {
    const lines_case& c = GetParam();
    fs::path log = scratch(std::string("lines-") + c.name + ".log");
    fs::path transfers = scratch(std::string("lines-") + c.name + ".transfers");
    fs::remove(log);
    fs::remove(transfers);
    run_options options;
    // The two kinds of library log differently: a fixture's file is compared with short lines such
    // as "in 0x2c", the virtual chip's with full addresses and its data writes as well.
    if (c.library_dir != nullptr) {
        options.env = {std::string("LD_LIBRARY_PATH=") + c.library_dir,
                       "LC_FIXTURE_CONTROL_LOG=" + log.string()};
    } else {
        options.env = {"VCHIP_LOG=" + log.string(), "VCHIP_TRANSFERS=" + transfers.string(),
                       std::string("VCHIP_CONTROL=") + c.control};
    }
    run_result r = run_program({TOOL_PATH}, "200\n", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startup().out);
    std::string notice = c.library_dir == nullptr ? virtual_chip_notice : "";
    EXPECT_EQ(r.err, notice + (c.said ? lines_were_inputs : ""));
    std::vector<std::string> accesses = lines_of_file(log);
    // Keeps one entry more than the control accesses expected. On the virtual chip that is the
    // first data write, which shows that the lines were settled before the transfer began; on a
    // fixture, a surplus access makes the comparison fail. The minimum keeps resize from padding a
    // short log with empty lines.
    accesses.resize(std::min(accesses.size(), c.control_accesses.size() + 1));
    std::vector<std::string> want = c.control_accesses;
    if (c.library_dir == nullptr) {
        want.push_back(access("out", standard, 0)); // then the start-up transfer, on the chip
        EXPECT_NE(read_file(transfers).find(": latched"), std::string::npos);
    }
    EXPECT_EQ(accesses, want);
}

// With bit 5 set, the tool writes the value back without it, leaving the other bits alone, and
// reads again: 0x2C becomes 0x0C, and 0xFF becomes 0xDF. The second read decides the message. In
// the last case 0xCC is written but 0xEC comes back, so bit 5 tells nothing about the lines and
// the tool stays silent. With 0x0C the bit is clear from the start, and one read is enough.
INSTANTIATE_TEST_SUITE_P(
    , DataLines,
    testing::Values(lines_case{"virtual_chip_lines_forward",
                               nullptr,
                               "0x0C",
                               false,
                               {port_said("control", 0x0C), access("in", 0x37A, 0x0C)}},
                    lines_case{"virtual_chip_lines_reversed",
                               nullptr,
                               "0x2C",
                               true,
                               {port_said("control", 0x2C), access("in", 0x37A, 0x2C),
                                access("out", 0x37A, 0x0C), access("in", 0x37A, 0x0C)}},
                    lines_case{"virtual_chip_every_bit_set",
                               nullptr,
                               "255",
                               true,
                               {port_said("control", 0xFF), access("in", 0x37A, 0xFF),
                                access("out", 0x37A, 0xDF), access("in", 0x37A, 0xDF)}},
                    lines_case{"port_that_obeys_bit_5",
                               LINES_OBEY_BIT5_DIR,
                               nullptr,
                               true,
                               {"in 0x2c", "out 0x0c", "in 0x0c"}},
                    lines_case{"port_that_reads_bit_5_set",
                               LINES_READ_BIT5_SET_DIR,
                               nullptr,
                               false,
                               {"in 0xec", "out 0xcc", "in 0xec"}}),
    [](const testing::TestParamInfo<lines_case>& param_info) {
        // The name becomes part of the test's name as well as of its log files, so it must be
        // unique within the suite and use only letters, digits and underscores.
        return std::string(param_info.param.name);
    });

} // namespace
