/*
 * Runs a blocking call on the caller's thread while a second thread polls the limits every 5 ms
 * and calls the stop function at most once.
 */
#include "watched_run.h"

#include <chrono>
#include <thread>

namespace {

// Joins the watcher when the run is over, however it ended.
struct watcher {
    std::atomic<bool> running{true};
    std::thread thread;

    ~watcher() {
        running.store(false);
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

void run_watched(const std::function<void()>& run, const std::function<void()>& stop,
                 const watch_limits& limits) {
    watcher w;
    // The captured references stay valid for the thread's whole life, since w joins it before
    // run_watched returns or lets an exception out.
    w.thread = std::thread([&w, &stop, &limits] {
        auto start = std::chrono::steady_clock::now();
        while (w.running.load()) {
            bool due = limits.limit_ms != 0 && std::chrono::steady_clock::now() - start >=
                                                   std::chrono::milliseconds(limits.limit_ms);
            if (limits.stop_asked->load() || due || limits.full->load()) {
                stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    run();
}
