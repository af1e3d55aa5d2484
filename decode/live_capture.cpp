#include "live_capture.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// Set by the signal handler, read by the capture's watcher thread and the command's runner: a
// lock-free atomic serves both.
std::atomic<bool> interrupted{false};
std::atomic<bool> stop_capture{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    interrupted.store(true);
    stop_capture.store(true);
}

// The command's runner beside the capture; joined however the capture ends.
struct runner {
    std::atomic<bool> capture_over{false};
    std::thread thread;

    ~runner() {
        capture_over.store(true);
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

bool live_capture(const sigrok_live& settings, const command_settings* command, capture_sink* sink,
                  command_outcome* outcome, std::string* error) {
    interrupted.store(false);
    stop_capture.store(false);
    // Ctrl+C ends the capture; the decode then finishes as at the end of a file.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    sigrok_live_progress progress;
    sigrok_live live = settings;
    live.stop = &stop_capture;
    live.progress = &progress;
    bool ok = false;
    {
        runner run;
        if (command != nullptr)
            run.thread = std::thread([&] {
                *outcome = command_run(*command,
                                       {&progress, &run.capture_over, &interrupted, &stop_capture});
            });
        ok = sigrok_live_read(live, sink, error);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return ok;
}
