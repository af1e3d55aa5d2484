// The live capture's watched run: the watcher stops the run at each limit, and a run that fails
// midway hands its fault to the caller with the watcher joined, instead of ending the program.
#include "readers/watched_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// A run that goes on until stopped, as a session with a device that keeps sending does; after
// `fail_after` polls it fails instead, as when the analyser is unplugged.
struct endless_run {
    std::atomic<bool> stopped{false};
    std::atomic<int> stops{0};
    int fail_after = -1;
    int polls = 0;

    void run() {
        while (!stopped.load()) {
            if (polls++ == fail_after)
                throw std::runtime_error("the device is gone");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void stop() {
        ++stops;
        stopped.store(true);
    }
};

void watch(endless_run* session, const watch_limits& limits) {
    run_watched([session] { session->run(); }, [session] { session->stop(); }, limits);
}

TEST(WatchedRun, StopsTheRunAtEachLimit) {
    struct limit_case {
        const char* name;
        uint64_t limit_ms;
        bool asked;
        bool full;
    };
    const limit_case cases[] = {
        {"duration", 20, false, false},
        {"Ctrl+C", 0, true, false},
        {"sample count", 0, false, true},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> asked{c.asked};
        std::atomic<bool> full{c.full};
        endless_run session;
        auto start = std::chrono::steady_clock::now();
        watch(&session, {c.limit_ms, &asked, &full});
        EXPECT_EQ(session.stops.load(), 1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.limit_ms));
    }
}

TEST(WatchedRun, HandsOnAFaultOfTheRunWithTheWatcherJoined) {
    std::atomic<bool> asked{false};
    std::atomic<bool> full{false};
    endless_run session;
    session.fail_after = 3;
    // Were the watcher left running, its thread would end the program (std::terminate).
    EXPECT_THROW(watch(&session, {0, &asked, &full}), std::runtime_error);
    EXPECT_EQ(session.polls, 4);
    // Gone with its run: a limit met now stops nothing.
    asked.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(session.stops.load(), 0);
}

} // namespace
