// The real tool on the hardware port library over the fake ppdev driver, ended by a signal as
// a terminal sends it, to the tool's own process group: at a prompt and in the middle of a
// transfer. The chip must be left deselected (the last data write with CE low, after whole
// transfers only) and the port released and closed, as at the end of a session.
#include "library_texts.h"
#include "record.h"
#include "tests/common/claimed_session.h"
#include "tests/common/process.h"
#include "tests/e2e/expected.h"

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

// The status line and menu after command 5 put 0xFF into byte 1.
std::string after_segment() {
    expected_run e;
    e.buffer[1] = 0xFF;
    status_and_menu(e);
    return e.out;
}

run_options hardware_options(const fs::path& dir, const char* library_dir) {
    fs::create_directories(dir / "proc");
    run_options options;
    options.env = {std::string("LD_PRELOAD=") + FAKE_PPDEV,
                   "FAKE_PPDEV_RECORD=" + (dir / "record").string(),
                   "FAKE_PPDEV_PROC=" + (dir / "proc").string(),
                   std::string("LD_LIBRARY_PATH=") + library_dir};
    options.own_group = true;
    return options;
}

// What the driver saw: opened and claimed, then whole transfers of data writes only (start-up
// 220, each command-5 frame 219) ending with CE low, then released and closed.
void expect_left_deselected(const fs::path& record_file, size_t frames) {
    lines writes;
    ASSERT_NO_FATAL_FAILURE(expect_claimed_session(read_record(record_file), &writes));
    EXPECT_EQ(writes.size(), 220u + 219u * frames);
    ASSERT_FALSE(writes.empty());
    unsigned last = static_cast<unsigned>(
        std::stoul(writes.back().substr(writes.back().rfind(' ') + 1), nullptr, 16));
    EXPECT_EQ(last & 0x04u, 0u) << "the last data write leaves CE high: " << writes.back();
}

class HardwareEnding : public testing::TestWithParam<int> {};

TEST_P(HardwareEnding, AtAPromptReleasesThePortWithTheChipDeselected) {
    int signal = GetParam();
    fs::path dir = scratch_dir("ending-prompt-" + std::to_string(signal));
    session s = start_program(TOOL_PATH, hardware_options(dir, HARDWARE_DIR));
    ASSERT_TRUE(wait_for(s, menu_text, 20));
    send(s, "5\n1\n255\n");
    ASSERT_TRUE(wait_for(s, after_segment(), 20));
    ASSERT_EQ(kill(-s.pid, signal), 0);
    bool ended = ends_by_itself(s, 20);
    int status = finish(s);
    EXPECT_TRUE(ended) << "still waiting for input after the signal";
    EXPECT_EQ(status, 128 + signal);
    EXPECT_EQ(s.signal, signal) << "the tool exited instead of ending by the signal";
    EXPECT_EQ(s.err, library_texts::claimed());
    expect_left_deselected(dir / "record", 1);
}

// The signal comes from inside the tool's process at the 300th data write, in the middle of
// command 5's transfer (writes 221 to 439): that transfer is finished, the next command never
// read.
TEST_P(HardwareEnding, InATransferFinishesItThenReleasesThePort) {
    int signal = GetParam();
    fs::path dir = scratch_dir("ending-transfer-" + std::to_string(signal));
    run_options options = hardware_options(dir, SIGNALLING_PORT_DIR);
    options.env.push_back(std::string("SIGNALLING_PORT_TARGET=") + HARDWARE_DIR +
                          "/libinpout32.so");
    options.env.push_back("SIGNALLING_PORT_WRITE=300");
    options.env.push_back("SIGNALLING_PORT_SIGNAL=" + std::to_string(signal));
    run_result r = run_program({TOOL_PATH}, "5\n1\n255\n5\n2\n255\n200\n", options);
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_EQ(r.signal, signal) << "the tool exited instead of ending by the signal";
    EXPECT_EQ(r.err, library_texts::claimed());
    expect_left_deselected(dir / "record", 1);
}

INSTANTIATE_TEST_SUITE_P(, HardwareEnding, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

} // namespace
