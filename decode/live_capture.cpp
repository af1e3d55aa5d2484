#include "live_capture.h"

#include <atomic>
#include <csignal>

namespace {

// Set by the signal handler, read by the capture's watcher thread: a lock-free atomic serves
// both.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    interrupted.store(true);
}

} // namespace

bool live_capture(const sigrok_live& settings, capture_sink* sink, std::string* error) {
    interrupted.store(false);
    // Ctrl+C ends the capture; the decode then finishes as at the end of a file.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    sigrok_live live = settings;
    live.stop = &interrupted;
    bool ok = sigrok_live_read(live, sink, error);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return ok;
}
