/*
 * Runs a shell command alongside a capture that proceeds on another thread, and tells that capture
 * when to stop. command_run polls the shared atomics until samples arrive, spawns the shell, waits
 * for it, lets the capture go on for a margin and then sets the stop flag. The outcome it fills in
 * is what command_succeeded judges and command_report puts into words. The two threads meet only
 * in the atomics of command_watch, which must outlive the call.
 */
#include "command_run.h"

#include "readers/wide.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Short enough that the command starts within a packet or two of the first samples.
constexpr auto poll_step = std::chrono::milliseconds(1);

// The decoder's environment with the sample count set, for the command.
std::vector<std::string> environment_with(uint64_t samples) {
    std::vector<std::string> entries;
    const std::string prefix = std::string(command_samples_variable) + "=";
    // An inherited setting of the variable is dropped, so that the command sees one value, the new
    // one. The prefix includes the "=", so a variable whose name merely begins the same is kept.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            entries.emplace_back(*entry);
    entries.push_back(prefix + std::to_string(samples));
    return entries;
}

// Starts /bin/sh -c COMMAND; false with the reason when it cannot.
bool spawn(const std::string& command, uint64_t samples, pid_t* pid, std::string* error) {
    std::vector<std::string> environment = environment_with(samples);
    // These pointers lead into the strings of `environment`, which must stay alive and unchanged
    // until posix_spawn returns.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // argv takes pointers to non-const characters, so the arguments are held in local strings
    // rather than passed as literals.
    std::string shell = "/bin/sh";
    std::string dash_c = "-c";
    std::string line = command;
    char* argv[] = {shell.data(), dash_c.data(), line.data(), nullptr};
    // The command's standard output goes to the decoder's standard error: the tool echoes every
    // line change there, which would otherwise run into the transfer log on standard output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Log text buffered so far goes out before the command can print, which keeps the order where
    // both streams end up in the same place.
    std::fflush(stdout);
    // posix_spawn returns the error number itself, hence strerror(failed) and not errno. Only a
    // shell that cannot start fails here: an unknown command is reported by the shell through its
    // exit status, 127.
    int failed = posix_spawn(pid, shell.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *error = "cannot run " + shell + ": " + std::strerror(failed);
        return false;
    }
    return true;
}

int wait_for(pid_t pid) {
    int status = 0;
    // A signal handled during the wait makes waitpid return early with EINTR while the command
    // still runs, so the wait is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits for the first samples; the ending that stops the wait otherwise.
bool first_samples(const command_settings& settings, const command_watch& watch,
                   command_ending* ending) {
    bool started = false;
    clock_type::time_point since{};
    for (;;) {
        // The order of the tests decides the ending. An interruption wins over samples already
        // received, and samples win over the capture's end, so a short capture that delivered some
        // and is already over still gets its command run.
        if (watch.interrupted->load()) {
            *ending = command_ending::interrupted;
            return false;
        }
        if (watch.progress->samples.load() != 0)
            return true;
        if (watch.capture_over->load()) {
            *ending = watch.progress->started.load() ? command_ending::capture_over
                                                     : command_ending::no_capture;
            return false;
        }
        // The time limit runs from the first poll that sees the acquisition started, so a slow
        // device start does not use it up. Until then only an interruption, samples or the
        // capture's end finish the wait.
        if (!started && watch.progress->started.load()) {
            started = true;
            since = clock_type::now();
        }
        if (started &&
            clock_type::now() - since >= std::chrono::milliseconds(settings.first_sample_ms)) {
            *ending = command_ending::no_sample;
            return false;
        }
        std::this_thread::sleep_for(poll_step);
    }
}

// "exit status 3", "killed by signal 15 (Terminated)".
std::string status_text(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    // Neither an exit nor a death by signal: the raw number is shown.
    return "status " + std::to_string(status);
}

// "20480 samples (0.020 s)", the seconds only with a rate.
std::string at_text(uint64_t samples, uint64_t rate, const char* noun) {
    std::string text = std::to_string(samples) + noun;
    if (rate == 0)
        return text;
    // Multiplied in the wide type, as samples * 1000 can pass 64 bits. The result is cut to whole
    // milliseconds: 20480 samples at 1000000 Hz are 20.48 ms, shown as 0.020 s.
    auto ms = static_cast<uint64_t>(wide{samples} * 1000 / rate);
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, " (%" PRIu64 ".%03" PRIu64 " s)", ms / 1000, ms % 1000);
    return text + seconds;
}

std::string seconds_text(uint64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " s", ms / 1000, ms % 1000);
    return text;
}

} // namespace

// Blocks its caller until the command has ended, and sets `stop` on each path out, as the capture
// may have no other reason to end. An interruption while the command runs does not signal the
// command; it only cuts the margin after it.
command_outcome command_run(const command_settings& settings, const command_watch& watch) {
    command_outcome outcome = {};
    if (!first_samples(settings, watch, &outcome.ending)) {
        watch.stop->store(true);
        return outcome;
    }
    // Read once, so the count in the report is the same one the command finds in its environment.
    outcome.started_at = watch.progress->samples.load();
    pid_t pid = 0;
    if (!spawn(settings.command, outcome.started_at, &pid, &outcome.spawn_error)) {
        outcome.ending = command_ending::not_started;
        watch.stop->store(true);
        return outcome;
    }
    outcome.ending = command_ending::ran;
    outcome.wait_status = wait_for(pid);
    // Taken before the margin, so that samples received during it do not count as the command's
    // time.
    outcome.ended_at = watch.progress->samples.load();
    // Also read before the margin: a capture that reaches its own limit while only the margin is
    // running has still outlasted the command, and the run counts as a success.
    outcome.capture_first = watch.capture_over->load();
    auto ended = clock_type::now();
    while (!watch.capture_over->load() && !watch.interrupted->load() &&
           clock_type::now() - ended < std::chrono::milliseconds(settings.after_ms))
        std::this_thread::sleep_for(poll_step);
    watch.stop->store(true);
    return outcome;
}

bool command_succeeded(const command_outcome& outcome) {
    // The ending has to be tested as well, because a command that never ran leaves wait_status at
    // 0, which reads as a normal exit with status 0.
    return outcome.ending == command_ending::ran && WIFEXITED(outcome.wait_status) &&
           WEXITSTATUS(outcome.wait_status) == 0 && !outcome.capture_first;
}

void command_report(const command_outcome& outcome, const command_settings& settings,
                    const char* program, const std::string& input, uint64_t rate,
                    uint64_t end_samples, std::FILE* out) {
    const char* name = input.c_str();
    // Each ending other than `ran` prints its one message and returns; the lines after the switch
    // may rely on a valid wait status.
    switch (outcome.ending) {
    case command_ending::ran: break;
    case command_ending::no_sample:
        std::fprintf(out,
                     "%s: %s: no sample within %s of the acquisition's start: the command "
                     "was not run\n",
                     program, name, seconds_text(settings.first_sample_ms).c_str());
        return;
    case command_ending::no_capture:
        std::fprintf(out, "%s: %s: no capture: the command was not run\n", program, name);
        return;
    case command_ending::capture_over:
        std::fprintf(out,
                     "%s: %s: the capture ended after %s, before the command started: it "
                     "was not run\n",
                     program, name, at_text(end_samples, rate, " samples").c_str());
        return;
    case command_ending::interrupted:
        std::fprintf(out,
                     "%s: %s: interrupted before the first samples: the command was not "
                     "run\n",
                     program, name);
        return;
    case command_ending::not_started:
        std::fprintf(out, "%s: %s: %s\n", program, name, outcome.spawn_error.c_str());
        return;
    }
    // Once the capture is over, no sample tells when the command ended.
    std::string ended = outcome.capture_first ? "after the capture"
                                              : "after " + at_text(outcome.ended_at, rate, "");
    // The end is given without the noun, already said for the start: at 1 MHz, "started after
    // 20480 samples (0.020 s) and ended after 51200 (0.051 s)".
    std::fprintf(out,
                 "%s: %s: the command started after %s and ended %s with %s; the capture "
                 "stopped after %s\n",
                 program, name, at_text(outcome.started_at, rate, " samples").c_str(),
                 ended.c_str(), status_text(outcome.wait_status).c_str(),
                 at_text(end_samples, rate, " samples").c_str());
    // This message and the next are independent: a command that failed after the capture had
    // stopped gets both.
    if (!WIFEXITED(outcome.wait_status) || WEXITSTATUS(outcome.wait_status) != 0)
        std::fprintf(out, "%s: %s: the command failed (%s)\n", program, name,
                     status_text(outcome.wait_status).c_str());
    if (outcome.capture_first)
        std::fprintf(out,
                     "%s: %s: the capture stopped before the command ended: give a longer "
                     "--duration or more --samples, or neither\n",
                     program, name);
}
