// The way the tests start programs: what the suites and the kernel and Wine runners rely on
// beyond a plain run, each shown with a shell doing the least that shows it.
#include "process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> shell(const std::string& script) {
    return {"sh", "-c", script};
}

fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("lc-process-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Whether a process of the group `pgid` is still running (not a zombie) after up to 5 s: a
// killed process takes a moment to end.
bool group_lives(int pgid) {
    for (int tries = 0; tries < 500; ++tries) {
        bool running = false;
        for (const fs::directory_entry& p : fs::directory_iterator("/proc")) {
            // "PID (NAME) STATE PPID PGRP ...", NAME being anything.
            std::string stat = contents(p.path() / "stat");
            size_t end_of_name = stat.rfind(')');
            if (end_of_name == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(end_of_name + 1));
            char state = 0;
            int parent = 0, group = 0;
            fields >> state >> parent >> group;
            running = running || (group == pgid && state != 'Z');
        }
        if (!running)
            return false;
        usleep(10000);
    }
    return true;
}

// A program that outlives its time is killed and says so, whether it holds its outputs open or
// has closed them and only goes on running; one that ends in time is left alone.
TEST(TimeLimit, KillsWhatOutlivesItAndSaysSo) {
    struct time_case {
        const char* label;
        const char* script;
        bool killed;
    };
    const time_case cases[] = {
        {"ends in time", "echo done", false},
        {"silent with its outputs open", "exec sleep 30", true},
        {"outputs closed, still running", "exec >&- 2>&-; exec sleep 30", true},
        {"writes without end", "while :; do echo more; done", true},
    };
    for (const time_case& c : cases) {
        run_result r = run_program(shell(c.script), "", {.time_limit = 1});
        EXPECT_EQ(r.timed_out, c.killed) << c.label;
        EXPECT_EQ(r.signal, c.killed ? SIGKILL : 0) << c.label;
        EXPECT_EQ(r.status, c.killed ? 128 + SIGKILL : 0) << c.label;
    }
}

// Leading a group of its own, the program is killed with all it started: here a child of its
// own that holds the outputs open.
TEST(TimeLimit, KillsTheGroupTheProgramLeads) {
    run_result r = run_program(shell("echo $$; sleep 30 & exec sleep 30"), "",
                               {.own_group = true, .time_limit = 1});
    EXPECT_TRUE(r.timed_out);
    int group = std::atoi(r.out.c_str());
    ASSERT_GT(group, 0) << r.out;
    EXPECT_FALSE(group_lives(group));
}

TEST(TimeLimit, FinishKillsASessionThatDoesNotEnd) {
    session s = start_command(shell("read line; echo \"$line\"; exec sleep 30"));
    ASSERT_TRUE(send(s, "entry\n"));
    EXPECT_TRUE(wait_for(s, "entry\n", 10));
    EXPECT_EQ(finish(s, 1), 128 + SIGKILL);
    EXPECT_TRUE(s.timed_out);

    session quick = start_command(shell("cat; echo said >&2"));
    send(quick, "all\n");
    EXPECT_EQ(finish(quick, 10), 0);
    EXPECT_FALSE(quick.timed_out);
    EXPECT_EQ(quick.seen, "all\n");
    EXPECT_EQ(quick.err, "said\n");
}

// A test that an assertion ends early leaves its session as it was: the session ends the
// program and closes its pipes by itself, whatever the program was doing then.
TEST(Session, LeftByAnAssertionLeavesNoProgramNorDescriptor) {
    struct left_case {
        const char* label;
        run_options options;
        const char* script; // says "ready" once it is as the label says
        bool ended_first;   // the program has ended, unreaped, when the assertion fails
    };
    const left_case cases[] = {
        {"waiting for its input", {}, "echo ready; cat", false},
        {"deaf to its input", {}, "echo ready; exec sleep 30", false},
        {"leading a group", {.own_group = true}, "sleep 30 & echo ready; exec sleep 30", false},
        {"ended by itself", {}, "echo ready", true},
    };
    for (const left_case& c : cases) {
        size_t open_before = open_descriptors();
        // The statement of EXPECT_FATAL_FAILURE sees no locals.
        static const left_case* now;
        static int pid;
        now = &c;
        pid = -1;
        EXPECT_FATAL_FAILURE(
            {
                session s = start_command(shell(now->script), now->options);
                pid = s.pid;
                ASSERT_TRUE(wait_for(s, "ready\n", 10));
                if (now->ended_first)
                    ends_by_itself(s, 10);
                ASSERT_TRUE(wait_for(s, "a prompt that never comes", 0));
            },
            "a prompt that never comes");
        ASSERT_GT(pid, 0) << c.label;
        errno = 0;
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << c.label << ": the program not reaped";
        EXPECT_EQ(errno, ECHILD) << c.label;
        if (c.options.own_group) {
            EXPECT_FALSE(group_lives(pid)) << c.label << ": the program's own child lives on";
        }
        EXPECT_EQ(open_descriptors(), open_before) << c.label << ": a pipe left open";
    }
}

TEST(Streams, InputFromAFileAndOutputsToFiles) {
    fs::path in = scratch("in.txt"), out = scratch("out.txt"), err = scratch("err.txt");
    std::ofstream(in, std::ios::binary) << "line one\nline two\n";
    run_result r = run_program(shell("cat; echo read"), "ignored when a file is given\n",
                               {.in_file = in.string()});
    EXPECT_EQ(r.out, "line one\nline two\nread\n");

    run_result one =
        run_program(shell("echo out; echo err >&2; echo out again"), "", {.one_output = true});
    EXPECT_EQ(one.out, "out\nerr\nout again\n") << "both outputs as they came";
    EXPECT_EQ(one.err, "");

    std::ofstream(out, std::ios::binary) << "an old, longer output that must go";
    int pid = start_in_background(
        shell("cat; echo to-err >&2; exit 3"),
        {.in_file = in.string(), .out_file = out.string(), .err_file = err.string()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_for_end(pid), 3);
    EXPECT_EQ(contents(out), "line one\nline two\n");
    EXPECT_EQ(contents(err), "to-err\n");
    fs::remove_all(in.parent_path());
}

TEST(Background, EndedTellsRunningFromEnded) {
    int pid = start_in_background(shell("exec sleep 30"));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ended(pid), -1);
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_for_end(pid), 128 + SIGTERM);
    EXPECT_EQ(ended(pid), 127) << "a program already reaped";

    EXPECT_EQ(wait_for_end(start_in_background({"no-such-program-of-the-tests"})), 127);
}

// The settings the tests control never leak into a run unless it sets them; a runner chooses
// what it drops; a setting given replaces the inherited one instead of standing behind it.
TEST(Environment, DroppedAndSetAsTheCallerSays) {
    setenv("VCHIP_LOG", "inherited.log", 1);
    setenv("WINEPATH", "inherited", 1);
    setenv("WINEPATHS", "kept", 1);
    setenv("LC_PROCESS_TEST", "inherited", 1);
    // Every entry of the program's environment for each name, as env(1) lists them raw: a
    // setting that stood twice shows both values.
    auto shown = [](const run_options& options) {
        std::istringstream lines(run_program({"env"}, "", options).out);
        std::string text;
        for (const std::string name : {"VCHIP_LOG", "WINEPATH", "WINEPATHS", "LC_PROCESS_TEST"}) {
            std::string values;
            lines.clear();
            lines.seekg(0);
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with(name + "="))
                    values += (values.empty() ? "" : ",") + line.substr(name.size() + 1);
            text += (text.empty() ? "" : " ") + (values.empty() ? "unset" : values);
        }
        return text;
    };
    struct env_case {
        const char* label;
        run_options options;
        const char* shown;
    };
    const env_case cases[] = {
        {"the tests' default", {}, "unset inherited kept inherited"},
        {"nothing dropped", {.dropped = {}}, "inherited.log inherited kept inherited"},
        {"one setting by name", {.dropped = {"WINEPATH="}}, "inherited.log unset kept inherited"},
        {"a prefix", {.dropped = {"WINEPATH"}}, "inherited.log unset unset inherited"},
        {"a setting replaced",
         {.env = {"LC_PROCESS_TEST=set", "VCHIP_LOG=set.log"}},
         "set.log inherited kept set"},
    };
    for (const env_case& c : cases)
        EXPECT_EQ(shown(c.options), c.shown) << c.label;
    for (const char* name : {"VCHIP_LOG", "WINEPATH", "WINEPATHS", "LC_PROCESS_TEST"})
        unsetenv(name);
}

// Programs started from several threads at a time must not hold each other's pipes open, nor
// anything else of the test's.
TEST(Descriptors, OnlyTheStandardStreamsReachTheProgram) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    std::string n = std::to_string(fd);
    run_result r = run_program(
        shell("if [ -e /proc/self/fd/" + n + " ]; then echo open; else echo closed; fi"), "");
    close(fd);
    EXPECT_EQ(r.out, "closed\n");
}

TEST(Program, FoundOnPathUnlessItHasASlash) {
    EXPECT_EQ(run_program(shell("exit 4"), "").status, 4);
    EXPECT_EQ(run_program({"no-such-program-of-the-tests"}, "").status, 127);
    EXPECT_FALSE(which("sh").empty());
    EXPECT_EQ(which("no-such-program-of-the-tests"), "");
}

} // namespace
