// --run: a shell command run beside a live capture, so that the capture holds what the command
// makes the board do. It starts once the analyser delivers samples (an analyser takes far
// longer to start than a session lasts), and the capture stops a margin after it ends.
//
// The command is `/bin/sh -c COMMAND`, with the decoder's standard input, its standard error
// as both its standard output and error (the transfer log on standard output stays the
// decoder's alone), the decoder's environment, and LC75824_DECODE_SAMPLES set to the samples
// received when it started.
#pragma once

#include "readers/sigrok_reader.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

struct command_settings {
    std::string command;
    uint64_t after_ms;        // capture this long after the command ended
    uint64_t first_sample_ms; // the longest wait for the first samples, from the start
};

// The capture as the runner sees it, from its own thread.
struct command_watch {
    const sigrok_live_progress* progress;
    const std::atomic<bool>* capture_over; // the capture ended (its reader returned)
    const std::atomic<bool>* interrupted;  // the user asked the capture to stop
    std::atomic<bool>* stop;               // set to stop the capture
};

enum class command_ending {
    ran,          // started and waited for; see the status
    no_sample,    // no sample came within first_sample_ms: not started
    no_capture,   // the capture ended before it started (no device, a setting refused)
    capture_over, // the capture ended before any sample came, or before the command started
    interrupted,  // the user stopped the capture first
    not_started,  // /bin/sh could not be started
};

struct command_outcome {
    command_ending ending;
    uint64_t started_at;     // samples received when it started (its LC75824_DECODE_SAMPLES)
    uint64_t ended_at;       // samples received when it ended
    int wait_status;         // as waitpid gives it
    bool capture_first;      // the capture ended while the command still ran
    std::string spawn_error; // why /bin/sh could not be started
};

// The environment variable the command is given.
inline constexpr char command_samples_variable[] = "LC75824_DECODE_SAMPLES";

// Runs the command as above and stops the capture after it: at once when it could not run,
// `after_ms` after it ended unless the capture ended first. Returns once the command has
// ended, also when the capture ended before it (the command is never cut short).
command_outcome command_run(const command_settings& settings, const command_watch& watch);

// Whether the run went as it should: the command ran, exited with 0, and the capture
// outlasted it.
bool command_succeeded(const command_outcome& outcome);

// Standard error's lines for the run, each "<program>: <input>: ...": when the command started
// and ended and when the capture stopped, in samples received and, with a sample rate (`rate`
// not 0), seconds from the capture's start; then what went wrong, if anything. `end_samples`
// is where the capture stopped.
void command_report(const command_outcome& outcome, const command_settings& settings,
                    const char* program, const std::string& input, uint64_t rate,
                    uint64_t end_samples, std::FILE* out);
