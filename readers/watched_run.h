// A run that ends only when told to, as a live capture's session does: a watcher thread beside
// it says when to stop, checking every few milliseconds, also while the run delivers nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

struct watch_limits {
    uint64_t limit_ms;                   // stop after this long; 0: no time limit
    const std::atomic<bool>* stop_asked; // the user's request (Ctrl+C)
    const std::atomic<bool>* full;       // the sample count is reached
};

// Runs `run` while the watcher calls `stop` (once) when a limit is met. The watcher is joined
// on every way out: an exception of `run` (an analyser unplugged, a USB error) reaches the
// caller after it.
void run_watched(const std::function<void()>& run, const std::function<void()>& stop,
                 const watch_limits& limits);
