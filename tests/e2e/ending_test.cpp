// The built tool ended from outside, as a terminal and a shell end it: each signal at a prompt
// and in the middle of a transfer, sent to the tool's own process group; signals the tool was
// started with ignored; Ctrl+C to a script that runs the tool; and standard output's reader
// going away. The tool must die of the signal once it is done. Every run is compared with
// the run of the same entries that ends at the end of its input: the same text (less the
// status line and menu an ending leaves out), and the virtual chip's outputs, all of them
// complete, byte for byte.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The virtual chip's outputs, by setting and file name.
const std::pair<const char*, const char*> outputs[] = {
    {"VCHIP_LOG", "access.log"},
    {"VCHIP_VCD", "lines.vcd"},
    {"VCHIP_TRANSFERS", "transfers.log"},
    {"VCHIP_PANEL_TEXT", "panel.txt"},
};

struct outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::vector<std::string> files; // the outputs, in the order above
    int signal = 0;                 // the signal the tool ended by, 0 when it exited
};

// Settings for a run whose outputs go to files named after `run`; with `signalling`, through
// the test port library that signals at a data write.
run_options chip_options(const std::string& run, bool signalling) {
    run_options options;
    for (const auto& [setting, file] : outputs) {
        fs::path path = scratch(run + "." + file);
        fs::remove(path);
        options.env.push_back(std::string(setting) + "=" + path.string());
    }
    options.env.push_back("VCHIP_VCD_STEP=1000"); // times from the write count, not the clock
    if (signalling) {
        options.env.push_back(std::string("LD_LIBRARY_PATH=") + SIGNALLING_PORT_DIR);
        options.env.push_back(std::string("SIGNALLING_PORT_TARGET=") + VIRTUAL_PORT);
    }
    options.own_group = true;
    return options;
}

std::vector<std::string> chip_files(const std::string& run) {
    std::vector<std::string> files;
    for (const auto& output : outputs)
        files.push_back(read_file(scratch(run + "." + output.second)));
    return files;
}

// The same entries ended by the end of the input.
outcome reference(const std::string& name, const std::string& input) {
    std::string run = name + ".reference";
    run_result r = run_program({TOOL_PATH}, input, chip_options(run, false));
    return {r.status, r.out, r.err, chip_files(run)};
}

// The text up to the last status line: what a run shows when an ending comes after a command,
// where the run that goes on shows the status line and menu again.
std::string before_last_status(const std::string& out) {
    size_t at = out.rfind("LED Zone ");
    return at == std::string::npos ? out : out.substr(0, at);
}

void expect_complete(const outcome& got, const outcome& want) {
    for (size_t i = 0; i < want.files.size(); ++i) {
        EXPECT_FALSE(want.files[i].empty()) << outputs[i].first;
        EXPECT_EQ(got.files[i], want.files[i]) << outputs[i].first << " differs";
    }
    EXPECT_NE(got.files[2].find("\nend after "), std::string::npos) << "transfer log summary";
}

struct prompt_case {
    const char* name;
    int signal;
    const char* entries; // typed before the signal
    const char* prompt;  // the prompt the tool then waits at
};

class SignalAtPrompt : public testing::TestWithParam<prompt_case> {};

// The tool waits for an entry; the signal interrupts the wait and the tool ends at once,
// having shown and sent exactly what the run ended by the end of the input does.
TEST_P(SignalAtPrompt, EndsTheWaitWithEveryOutputComplete) {
    const prompt_case& c = GetParam();
    outcome want = reference(c.name, c.entries);
    ASSERT_EQ(want.status, 0);

    session s = start_program(TOOL_PATH, chip_options(c.name, false));
    ASSERT_TRUE(wait_for(s, menu_text, 20));
    send(s, c.entries);
    ASSERT_TRUE(wait_for(s, want.out, 20)) << "waiting for: " << c.prompt;
    ASSERT_TRUE(s.seen.ends_with(c.prompt));
    ASSERT_EQ(kill(-s.pid, c.signal), 0);
    bool ended = ends_by_itself(s, 20);
    outcome got{finish(s), s.seen, s.err, chip_files(c.name), s.signal};
    EXPECT_TRUE(ended) << "still waiting for input after the signal";
    EXPECT_EQ(got.status, 128 + c.signal);
    EXPECT_EQ(got.signal, c.signal) << "the tool exited instead of ending by the signal";
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    expect_complete(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    , SignalAtPrompt,
    testing::Values(prompt_case{"int_at_menu", SIGINT, "5\n1\n255\n", "  choix (tout en decimal) "},
                    prompt_case{"term_at_menu", SIGTERM, "5\n1\n255\n",
                                "  choix (tout en decimal) "},
                    prompt_case{"hup_at_menu", SIGHUP, "5\n1\n255\n", "  choix (tout en decimal) "},
                    prompt_case{"int_at_value", SIGINT, "3\n4\n9\n", "Valeur"},
                    prompt_case{"term_at_index", SIGTERM, "4\n2\n5\n", index_prompt}),
    [](const testing::TestParamInfo<prompt_case>& param_info) {
        return std::string(param_info.param.name);
    });

struct transfer_case {
    const char* name;
    int signal;
    const char* entries;  // the command the signal comes in, then entries never to be read
    size_t command_bytes; // how much of `entries` that command is
    int write;            // the data write, counted from the load, the signal comes at
    const char* next;     // what the run that goes on shows next: its prompt, or null for the
                          // status line and menu
};

class SignalInTransfer : public testing::TestWithParam<transfer_case> {};

// The signal comes in the middle of a transfer: the command finishes (CE low, every transfer
// of it complete), the next entry is never read, and every output is complete.
TEST_P(SignalInTransfer, FinishesTheCommandAndReadsNoFurther) {
    const transfer_case& c = GetParam();
    outcome want = reference(c.name, std::string(c.entries, c.command_bytes));
    ASSERT_EQ(want.status, 0);

    run_options options = chip_options(c.name, true);
    options.env.push_back("SIGNALLING_PORT_WRITE=" + std::to_string(c.write));
    options.env.push_back("SIGNALLING_PORT_SIGNAL=" + std::to_string(c.signal));
    run_result r = run_program({TOOL_PATH}, c.entries, options);
    outcome got{r.status, r.out, r.err, chip_files(c.name), r.signal};
    EXPECT_EQ(got.status, 128 + c.signal);
    EXPECT_EQ(got.signal, c.signal) << "the tool exited instead of ending by the signal";
    std::string shown = c.next == nullptr
                            ? before_last_status(want.out)
                            : want.out.substr(0, want.out.size() - std::strlen(c.next));
    EXPECT_TRUE(c.next == nullptr || want.out.ends_with(c.next));
    EXPECT_EQ(got.out, shown);
    EXPECT_EQ(got.err, want.err);
    expect_complete(got, want);
    EXPECT_TRUE(got.out.ends_with("0 ")) << "the last line change lowers CE";
}

// Start-up is writes 1..220; command 5's transfer is 221..439; command 3's value 9 is a
// configuration (221..440) and a transfer (441..659).
INSTANTIATE_TEST_SUITE_P(
    , SignalInTransfer,
    testing::Values(transfer_case{"int_in_segment", SIGINT, "5\n1\n255\n4\n2\n", 9, 300, nullptr},
                    transfer_case{"term_in_segment", SIGTERM, "5\n1\n255\n4\n2\n", 9, 300, nullptr},
                    transfer_case{"hup_in_segment", SIGHUP, "5\n1\n255\n4\n2\n", 9, 300, nullptr},
                    transfer_case{"term_in_startup", SIGTERM, "5\n1\n255\n", 0, 100, nullptr},
                    transfer_case{"int_in_fixed_ports", SIGINT, "3\n4\n9\n200\n", 6, 250,
                                  value_prompt}),
    [](const testing::TestParamInfo<transfer_case>& param_info) {
        return std::string(param_info.param.name);
    });

// Started with a signal ignored (nohup, or a background job of a script for SIGINT), the tool
// leaves it ignored: the session goes on and ends as it would have.
TEST(IgnoredSignal, StaysIgnored) {
    for (int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        std::string name = "ignored_" + std::to_string(signal);
        outcome want = reference(name, "5\n1\n255\n200\n");
        run_options options = chip_options(name, false);
        options.ignored = {signal};
        session s = start_program(TOOL_PATH, options);
        ASSERT_TRUE(wait_for(s, menu_text, 20));
        ASSERT_EQ(kill(-s.pid, signal), 0);
        send(s, "5\n1\n255\n");
        ASSERT_TRUE(wait_for(s, menu_text, 20));
        send(s, "200\n");
        outcome got{finish(s), s.seen, s.err, chip_files(name), s.signal};
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, want.out);
        expect_complete(got, want);
    }
}

// Ctrl+C stops a script that runs the tool, as it does for any other command: the shell, sent
// the signal too, ends the script only once it sees that the signal ended the tool.
TEST(SignalInScript, EndsTheScriptToo) {
    if (!fs::exists("/bin/bash"))
        GTEST_SKIP() << "no /bin/bash";
    run_options options = chip_options("in_script", false);
    session s = start_command({"/bin/bash", "-c", "\"$0\"; echo \"the script went on\"", TOOL_PATH},
                              options);
    ASSERT_TRUE(wait_for(s, menu_text, 20));
    ASSERT_EQ(kill(-s.pid, SIGINT), 0);
    bool ended = ends_by_itself(s, 20);
    int status = finish(s);
    EXPECT_TRUE(ended);
    EXPECT_EQ(s.seen.find("the script went on"), std::string::npos);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_EQ(s.signal, SIGINT);
    expect_complete(outcome{status, s.seen, s.err, chip_files("in_script")},
                    reference("in_script", ""));
}

// Whether process `pid` is blocked in the system call numbered `number` (Linux: the first
// field of /proc/PID/syscall).
bool blocked_in(int pid, long number) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long current = -1;
    return (in >> current) && current == number;
}

// Whether process `pid` has a signal pending, not yet handled.
bool signal_pending(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
            std::stoull(line.substr(7), nullptr, 16) != 0)
            return true;
    }
    return false;
}

// A signal that comes while the tool is writing to a reader that is slow, not gone: the write
// goes on once the reader reads (nothing is said about it, nothing is lost), then the tool ends.
TEST(SignalInWrite, LetsTheWriteFinish) {
    std::string script;
    for (int i = 0; i < 400; ++i)
        script += "5\n1\n" + std::to_string(i % 256) + "\n";
    session s = start_program(TOOL_PATH, chip_options("in_write", false));
    ASSERT_TRUE(wait_for(s, menu_text, 20));
    send(s, script);
    // 400 transfers are far more than a pipe holds: the tool ends up waiting in write.
    bool blocked = false;
    for (int i = 0; i < 2000 && !blocked; ++i) {
        blocked = blocked_in(s.pid, SYS_write);
        if (!blocked)
            usleep(5000);
    }
    ASSERT_TRUE(blocked) << "the tool never waited to write";
    ASSERT_EQ(kill(-s.pid, SIGTERM), 0);
    // Only once the handler has run is the output read: reading first would let the write go on
    // before the signal could cut it short.
    for (int i = 0; i < 2000 && signal_pending(s.pid); ++i)
        usleep(1000);
    bool ended = ends_by_itself(s, 20);
    int status = finish(s);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(s.signal, SIGTERM);
    EXPECT_EQ(s.err, virtual_chip_notice) << "the interrupted write was taken for a failure";
    EXPECT_TRUE(s.seen.ends_with(menu_text) || s.seen.ends_with(index_prompt) ||
                s.seen.ends_with(byte_value_prompt))
        << "the text written when the signal came was cut";
    // Past the open's read of the control register, data writes alone.
    std::string log = chip_files("in_write")[0];
    EXPECT_EQ((std::count(log.begin(), log.end(), '\n') - 1 - 220) % 219, 0)
        << "a transfer was cut";
}

// `lc75824-test < script | head -c 100`: once the reader is gone the tool ends silently, with
// SIGPIPE's status, after whole transfers only; also when started with SIGPIPE ignored, where
// it learns of it from the failed write alone.
TEST(ReaderGone, EndsSilentlyAfterWholeTransfers) {
    std::string script;
    for (int i = 0; i < 500; ++i)
        script += "5\n1\n" + std::to_string(i % 256) + "\n";
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE caught");
        std::string name = std::string("reader_gone_") + (ignored ? "ignored" : "caught");
        run_options options = chip_options(name, false);
        if (ignored)
            options.ignored = {SIGPIPE};
        session s = start_program(TOOL_PATH, options);
        ASSERT_TRUE(wait_for(s, menu_text, 20));
        close(s.from_child);
        s.from_child = -1;
        send(s, script);
        int status = finish(s);
        EXPECT_EQ(status, 128 + SIGPIPE);
        // Started with SIGPIPE ignored, the tool is not to be killed by it: it exits instead.
        EXPECT_EQ(s.signal, ignored ? 0 : SIGPIPE);
        EXPECT_EQ(s.err, virtual_chip_notice);
        std::vector<std::string> files = chip_files(name);
        std::string log = files[0];
        // Past the open's read of the control register, data writes alone.
        size_t writes = static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) - 1;
        EXPECT_GE(writes, 220u) << "the start-up transfer went out";
        EXPECT_LT(writes, 220u + 219u * 500u) << "the tool read on after the reader went";
        EXPECT_EQ((writes - 220) % 219, 0u) << "a transfer was cut";
        EXPECT_TRUE(log.ends_with("out 0x0378 0x0000\n") || log.ends_with("out 0x0378 0x0001\n"))
            << "CE low at the end";
        EXPECT_NE(files[2].find("\nend after "), std::string::npos);
        EXPECT_EQ(files[2].find("CE still high"), std::string::npos);
    }
}

} // namespace
