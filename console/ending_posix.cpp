#include "ending.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <pthread.h>
#include <time.h>

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

struct sigaction at_start[sizeof caught / sizeof caught[0]];
bool begun = false;

volatile std::sig_atomic_t noted_signal = 0;

void note(int signal) {
    if (noted_signal == 0)
        noted_signal = signal;
}

sigset_t caught_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : caught)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void ending_begin() {
    for (unsigned i = 0; i < sizeof caught / sizeof caught[0]; ++i) {
        sigaction(caught[i], nullptr, &at_start[i]);
        if (at_start[i].sa_handler == SIG_IGN)
            continue;
        // SA_RESTART keeps every other call going as if nothing happened (a write to a full pipe,
        // the port library's own calls); the wait for input is a ppoll, which a signal ends
        // whatever the flags.
        struct sigaction action = {};
        action.sa_handler = note;
        action.sa_flags = SA_RESTART;
        // The other caught signals wait while the handler runs, so the first one noted is the
        // one the tool ends by.
        action.sa_mask = caught_set();
        sigaction(caught[i], &action, nullptr);
    }
    begun = true;
}

bool ending_requested() {
    return noted_signal != 0;
}

int ending_status() {
    return 128 + noted_signal;
}

void ending_finish() {
    int signal = noted_signal;
    if (!begun || signal == 0)
        return;
    for (unsigned i = 0; i < sizeof caught / sizeof caught[0]; ++i) {
        if (caught[i] == signal && at_start[i].sa_handler == SIG_IGN)
            return;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

bool ending_from_write_error(int error) {
    if (error != EPIPE)
        return false;
    note(SIGPIPE);
    return true;
}

bool ending_wait_readable(int fd) {
    // The signals are held from the test of the flag until ppoll, which lets them in while it
    // waits: one arriving in between is not lost to a wait that would never end.
    sigset_t held = caught_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    while (noted_signal == 0) {
        pollfd wanted = {fd, POLLIN, 0};
        // A poll that fails for another reason leaves it to the read to report what is wrong.
        if (ppoll(&wanted, 1, nullptr, &before) >= 0 || errno != EINTR)
            break;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return noted_signal == 0;
}

wait_result ending_wait_readable_within(int fd, uint32_t milliseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t deadline = now.tv_sec * 1000000000LL + now.tv_nsec + milliseconds * 1000000LL;
    sigset_t held = caught_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    wait_result result = wait_readable;
    while (noted_signal == 0) {
        // A signal that is no ending leaves only the rest of the time to wait.
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t left = deadline - (now.tv_sec * 1000000000LL + now.tv_nsec);
        if (left <= 0) {
            result = wait_timed_out;
            break;
        }
        timespec limit = {static_cast<time_t>(left / 1000000000LL),
                          static_cast<long>(left % 1000000000LL)};
        pollfd wanted = {fd, POLLIN, 0};
        int ready = ppoll(&wanted, 1, &limit, &before);
        if (ready == 0)
            result = wait_timed_out;
        if (ready >= 0 || errno != EINTR)
            break;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return noted_signal != 0 ? wait_ended : result;
}

void ending_lower_lines_at_end() {}

void ending_wait_over() {}

void ending_settle(int) {}

void ending_reset() {
    if (begun) {
        for (unsigned i = 0; i < sizeof caught / sizeof caught[0]; ++i)
            sigaction(caught[i], &at_start[i], nullptr);
    }
    begun = false;
    noted_signal = 0;
}
