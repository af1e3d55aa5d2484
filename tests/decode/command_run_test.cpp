// --run's runner against a stand-in for the capture's progress: the command starts only once
// samples have come, with their count in its environment; no sample in time, or a capture over
// first, runs nothing; each way stops the capture, a failing command's status is kept, and a
// command that outlasts the capture is told as such.
#include "decode/command_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The capture's side, as the runner sees it.
struct capture_stand_in {
    // The flags are atomic because a test's second thread may set them while the runner is reading
    // them.
    sigrok_live_progress progress;
    std::atomic<bool> over{false};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> stop{false};

    // The watch holds pointers into this object, so the object must outlive the call to the
    // runner.
    command_watch watch() { return {&progress, &over, &interrupted, &stop}; }
};

// The process id in the folder's name keeps test programs running at the same time apart. A file
// left under this name is removed, so finding it later proves that the command made it.
std::filesystem::path scratch(const char* name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("command_run_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::filesystem::remove(path);
    return path;
}

// A file that can't be opened reads as an empty string, so a command that wrote nothing fails the
// comparison instead of stopping the test.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandRun, StartsOnceSamplesCameWithTheirCount) {
    capture_stand_in capture;
    std::filesystem::path file = scratch("samples");
    // The two numbers are milliseconds: how long the capture goes on after the command, and how
    // long to wait for the first sample. `printf %s` adds no newline, so the file holds just the
    // count.
    command_settings settings = {"printf %s \"$LC75824_DECODE_SAMPLES\" >" + file.string(), 20,
                                 5000};
    // Started with a count still at zero is the state in which the runner has to wait.
    capture.progress.started.store(true);
    // The samples come 50 ms after the start: the command must not run before.
    std::thread arrival([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // This check comes before the samples are stored; after the store the command could create
        // the file at any moment.
        EXPECT_FALSE(std::filesystem::exists(file));
        capture.progress.samples.store(4096);
    });
    command_outcome outcome = command_run(settings, capture.watch());
    // The thread uses `capture` and `file`, so it has to end before they go out of scope.
    arrival.join();
    EXPECT_EQ(outcome.ending, command_ending::ran);
    EXPECT_EQ(outcome.started_at, 4096u);
    EXPECT_EQ(contents(file), "4096");
    EXPECT_TRUE(command_succeeded(outcome));
    EXPECT_TRUE(capture.stop.load());
    std::filesystem::remove_all(file.parent_path());
}

TEST(CommandRun, StopsTheCaptureAMarginAfterTheCommand) {
    capture_stand_in capture;
    capture.progress.started.store(true);
    capture.progress.samples.store(1);
    // `true` ends almost at once, so the 200 ms come from the margin. There is no upper bound, as
    // a busy machine may take longer.
    auto start = std::chrono::steady_clock::now();
    command_outcome outcome = command_run({"true", 200, 5000}, capture.watch());
    auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(command_succeeded(outcome));
    EXPECT_GE(taken, std::chrono::milliseconds(200));
    EXPECT_TRUE(capture.stop.load());
}

TEST(CommandRun, KeepsAFailingCommandsStatus) {
    capture_stand_in capture;
    capture.progress.started.store(true);
    capture.progress.samples.store(1);
    command_outcome outcome = command_run({"exit 3", 0, 5000}, capture.watch());
    EXPECT_EQ(outcome.ending, command_ending::ran);
    // An exit status has a meaning just when the process exited by itself, so this has to hold
    // before the next line reads it.
    ASSERT_TRUE(WIFEXITED(outcome.wait_status));
    EXPECT_EQ(WEXITSTATUS(outcome.wait_status), 3);
    EXPECT_FALSE(command_succeeded(outcome));
    // `$$` is the shell's own process id: the shell ends by the signal and leaves no exit status,
    // which must count as a failure too.
    outcome = command_run({"kill -TERM $$", 0, 5000}, capture.watch());
    ASSERT_TRUE(WIFSIGNALED(outcome.wait_status));
    EXPECT_FALSE(command_succeeded(outcome));
}

TEST(CommandRun, RunsNothingWithoutSamples) {
    // The sample count stays at zero in each case, and the flags alone decide the ending. A
    // capture that is over gives `capture_over` if it had started and `no_capture` if it had not.
    const struct {
        const char* name;
        bool started;
        bool over;
        bool interrupted;
        command_ending ending;
    } cases[] = {
        {"no sample in time", true, false, false, command_ending::no_sample},
        {"capture over first", true, true, false, command_ending::capture_over},
        {"no capture", false, true, false, command_ending::no_capture},
        {"interrupted", true, false, true, command_ending::interrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture_stand_in capture;
        capture.progress.started.store(c.started);
        capture.over.store(c.over);
        capture.interrupted.store(c.interrupted);
        std::filesystem::path file = scratch("ran");
        // The command would leave a file behind, which makes a wrong start visible. The wait is
        // just 30 ms because the first case has to sit it out.
        command_outcome outcome = command_run({"touch " + file.string(), 0, 30}, capture.watch());
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(command_succeeded(outcome));
        EXPECT_TRUE(capture.stop.load());
        std::filesystem::remove_all(file.parent_path());
    }
}

TEST(CommandRun, SaysACommandThatOutlastedTheCapture) {
    capture_stand_in capture;
    capture.progress.started.store(true);
    capture.progress.samples.store(1000);
    std::thread end([&] {
        // The capture ends after 20 ms while the command sleeps for 200 ms, which leaves a wide
        // gap for the order of the two to be certain.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        capture.over.store(true);
    });
    command_outcome outcome = command_run({"sleep 0.2", 500, 5000}, capture.watch());
    end.join();
    EXPECT_EQ(outcome.ending, command_ending::ran);
    EXPECT_TRUE(outcome.capture_first);
    // The command exits with 0 here, yet the run is no success, since the capture missed its last
    // part.
    EXPECT_FALSE(command_succeeded(outcome));

    // `open_memstream` allocates the buffer and sets both variables when the stream is closed, so
    // they are read after `fclose` and the buffer is released with `free`.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    // At 1000000 samples a second, 1000 samples are the 0.001 s in the text below.
    command_report(outcome, {"sleep 0.2", 500, 5000}, "lc75824-decode", "driver demo", 1000000,
                   1000, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "lc75824-decode: driver demo: the command started after 1000 samples (0.001 s) and "
              "ended after the capture with exit status 0; the capture stopped after 1000 samples "
              "(0.001 s)\n"
              "lc75824-decode: driver demo: the capture stopped before the command ended: give a "
              "longer --duration or more --samples, or neither\n");
    std::free(text);
}

} // namespace
