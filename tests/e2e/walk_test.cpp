// The built tool's line walk (--walk) on the virtual chip: its prompts byte for byte, the data
// register each step leaves (the line alone high, then the line toggling), and its endings: the
// last Enter, the end of the input at each step, SIGINT and SIGTERM while a line is held and
// while one toggles. Every ending leaves all lines low and the port library released (the
// virtual chip's transfer log complete), with the status a session has for the same ending.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"
#include "tests/common/walk_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using walk_texts::step_count;
using walk_texts::steps;

namespace {

struct walk_files {
    fs::path log;
    fs::path transfers;
};

// Settings for a walk whose virtual chip writes its access log and transfer log after `name`.
run_options walk_options(const std::string& name, walk_files* files) {
    files->log = scratch(name + ".access.log");
    files->transfers = scratch(name + ".transfers.log");
    fs::remove(files->log);
    fs::remove(files->transfers);
    run_options options;
    options.env = {"VCHIP_LOG=" + files->log.string(),
                   "VCHIP_TRANSFERS=" + files->transfers.string()};
    options.own_group = true;
    return options;
}

// The values written to the data register, in order.
std::vector<int> data_writes(const fs::path& log) {
    std::vector<int> writes;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("out 0x0378 "))
            writes.push_back(std::stoi(line.substr(11), nullptr, 16));
    }
    return writes;
}

// What the walk shows up to and including the prompt of step `last`.
std::string shown_through(int last) {
    std::string out = walk_texts::intro;
    for (int i = 0; i <= last; ++i)
        out += steps[i].prompt;
    return out;
}

// The writes of steps 0 to `last` when each Enter was there before its step began: one write
// each, the toggling line's first.
std::vector<int> writes_through(int last) {
    std::vector<int> writes;
    for (int i = 0; i <= last; ++i)
        writes.push_back(steps[i].lines);
    return writes;
}

// The library was released: the virtual chip closed its transfer log with its summary.
void expect_released(const walk_files& files) {
    EXPECT_NE(read_file(files.transfers).find("\nend after "), std::string::npos)
        << "no summary in the transfer log: the library was not released";
}

// Every step answered at once: each line alone high, each toggling line's first write, and all
// lines low at the end.
TEST(Walk, EnterThroughEveryStep) {
    walk_files files;
    run_result r = run_program({TOOL_PATH, "--walk"}, "\n\n\n\n\n\n", walk_options("all", &files));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown_through(step_count - 1) + walk_texts::end);
    EXPECT_TRUE(r.err.starts_with(virtual_chip_notice)) << r.err;
    std::vector<int> want = writes_through(step_count - 1);
    want.push_back(0);
    EXPECT_EQ(data_writes(files.log), want);
    // The port opened as for a session: its control register read first.
    EXPECT_TRUE(read_file(files.log).starts_with("in 0x037a ")) << read_file(files.log);
    expect_released(files);
}

// Only the line feeds count: whatever else is typed on the line is no step, and CR LF ends a
// line as LF does.
TEST(Walk, OnlyLineFeedsAreEnters) {
    walk_files files;
    run_result r =
        run_program({TOOL_PATH, "--walk"}, "x\n200\r\n  \n\n-\n\n", walk_options("typed", &files));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, shown_through(step_count - 1) + walk_texts::end);
}

// The input ends at each step in turn: the walk stops there, nothing more is shown, all lines
// go low and the library is released, status 0 as a session's at the end of its input.
TEST(Walk, EndOfInputAtEachStep) {
    for (int at = 0; at < step_count; ++at) {
        SCOPED_TRACE("input ends at step " + std::to_string(at));
        walk_files files;
        run_result r =
            run_program({TOOL_PATH, "--walk"}, std::string(static_cast<size_t>(at), '\n'),
                        walk_options("end_at_" + std::to_string(at), &files));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, shown_through(at));
        std::vector<int> want = writes_through(at);
        want.push_back(0);
        EXPECT_EQ(data_writes(files.log), want);
        expect_released(files);
    }
}

using clock_type = std::chrono::steady_clock;

// Checks the writes of a toggling step: the line alone and all lines low in turn, the line
// first, at least two of them (the step outlasted a half period), and no more than the half
// periods of 0.5 s in `longest` allow, the most the step can have lasted.
void expect_toggles(const std::vector<int>& writes, int line, clock_type::duration longest) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
    EXPECT_GE(writes.size(), 2u) << "the line did not toggle";
    EXPECT_LE(writes.size(), static_cast<size_t>(ms / 500 + 1)) << "toggles too fast";
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(writes[i], i % 2 == 0 ? line : 0) << "write " << i;
}

// An operator at the tool: each toggling step is given 0.8 s before its Enter, in which its
// line goes low once at least; each prompt is on the pipe before its Enter is awaited.
TEST(Walk, EachLineTogglesUntilEnter) {
    walk_files files;
    session s = start_command({TOOL_PATH, "--walk"}, walk_options("toggles", &files));
    std::string shown = walk_texts::intro;
    // When each Enter was sent, and when the prompt after it was seen: a step lasts at most from
    // the Enter before it to the prompt after it.
    clock_type::time_point sent[step_count];
    clock_type::time_point seen[step_count + 1];
    for (int i = 0; i < step_count; ++i) {
        shown += steps[i].prompt;
        ASSERT_TRUE(wait_for(s, shown, 20)) << "step " << i;
        seen[i] = clock_type::now();
        if (steps[i].toggles)
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sent[i] = clock_type::now();
        ASSERT_TRUE(send(s, "\n"));
    }
    ASSERT_TRUE(wait_for(s, shown + walk_texts::end, 20));
    seen[step_count] = clock_type::now();
    EXPECT_EQ(finish(s, 20), 0);

    // The holds, one write each, then the toggling steps, each starting with its line high,
    // then all lines low.
    std::vector<int> writes = data_writes(files.log);
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(writes.back(), 0);
    writes.pop_back();
    size_t at = 0;
    for (int i = 0; i < step_count; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_LT(at, writes.size());
        ASSERT_EQ(writes[at], steps[i].lines);
        if (!steps[i].toggles) {
            ++at;
            continue;
        }
        size_t end = at + 1;
        while (end < writes.size() && (writes[end] == 0 || writes[end] == steps[i].lines))
            ++end;
        expect_toggles(
            {writes.begin() + static_cast<long>(at), writes.begin() + static_cast<long>(end)},
            steps[i].lines, seen[i + 1] - sent[i - 1]);
        at = end;
    }
    EXPECT_EQ(at, writes.size());
    expect_released(files);
}

struct signal_case {
    const char* name;
    int signal;
    int step; // the step the signal comes at
};

class WalkSignal : public testing::TestWithParam<signal_case> {};

// SIGINT or SIGTERM while a line is held or toggles: the walk ends at once, all lines low, the
// library released, nothing more shown, and the tool dies of the signal as a session does.
TEST_P(WalkSignal, LeavesEveryLineLow) {
    const signal_case& c = GetParam();
    walk_files files;
    session s = start_command({TOOL_PATH, "--walk"}, walk_options(c.name, &files));
    ASSERT_TRUE(send(s, std::string(static_cast<size_t>(c.step), '\n')));
    ASSERT_TRUE(wait_for(s, shown_through(c.step), 20));
    // A toggling line is caught in its toggles, a held one in its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(steps[c.step].toggles ? 900 : 100));
    ASSERT_EQ(kill(-s.pid, c.signal), 0);
    bool ended = ends_by_itself(s, 20);
    int status = finish(s);
    EXPECT_TRUE(ended) << "still waiting after the signal";
    EXPECT_EQ(status, 128 + c.signal);
    EXPECT_EQ(s.signal, c.signal) << "the tool exited instead of ending by the signal";
    EXPECT_EQ(s.seen, shown_through(c.step));
    std::vector<int> writes = data_writes(files.log);
    std::vector<int> before = writes_through(c.step);
    ASSERT_GT(writes.size(), before.size());
    EXPECT_EQ(std::vector<int>(writes.begin(), writes.begin() + static_cast<long>(before.size())),
              before);
    EXPECT_EQ(writes.back(), 0) << "a line left high";
    if (steps[c.step].toggles)
        EXPECT_GE(writes.size(), before.size() + 2) << "the line had not toggled yet";
    else
        EXPECT_EQ(writes.size(), before.size() + 1);
    expect_released(files);
}

INSTANTIATE_TEST_SUITE_P(, WalkSignal,
                         testing::Values(signal_case{"int_in_hold", SIGINT, 1},
                                         signal_case{"term_in_hold", SIGTERM, 2},
                                         signal_case{"int_in_toggle", SIGINT, 3},
                                         signal_case{"term_in_toggle", SIGTERM, 5}),
                         [](const testing::TestParamInfo<signal_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// A standard stream that lets the walk down is said as a session says it, status 1, and the
// walk still leaves every line low.
TEST(Walk, FailingStreams) {
    const std::pair<const char*, const char*> cases[] = {
        {"> /dev/full", "lc75824-test: standard output: No space left on device\n"},
        {"< /", "lc75824-test: standard input: Is a directory\n"},
    };
    for (const auto& [redirection, said] : cases) {
        SCOPED_TRACE(redirection);
        walk_files files;
        run_result r = run_program(
            {"/bin/sh", "-c", std::string("exec \"$@\" ") + redirection, "sh", TOOL_PATH, "--walk"},
            "\n\n", walk_options("streams", &files));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        std::vector<int> writes = data_writes(files.log);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), 0);
        expect_released(files);
    }
}

// Without a port library the walk is refused as a session is, nothing written.
TEST(Walk, NoLibrary) {
    fs::path dir = scratch("walk-alone");
    fs::create_directories(dir);
    fs::copy_file(TOOL_PATH, dir / "lc75824-test", fs::copy_options::overwrite_existing);
    run_result r = run_program({(dir / "lc75824-test").string(), "--walk"}, "\n\n\n\n\n\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, open_failed);
    // The loader's reason, as for a session: the file looked for and where.
    EXPECT_EQ(
        r.err.rfind("lc75824-test: cannot load the port library libinpout32.so, looked for in " +
                        dir.string() + ", ",
                    0),
        0u)
        << r.err;
}

} // namespace
