// Runs a program as a user would: over pipes for its standard input and output.
#pragma once

#include <string>
#include <vector>

struct run_result {
    std::string out;
    std::string err;
    // Exit status as the shell shows it: 0..255, 128 + the signal's number when a signal ended
    // the program; -1 when it could not be run.
    int status;
    int signal = 0; // the signal that ended the program, 0 when it exited
};

struct run_options {
    std::vector<std::string> env; // "NAME=value" added to a clean copy of the environment
    std::string cwd;              // empty: the test's own
    // A process group of its own, led by the program, as a terminal gives a foreground job: a
    // signal sent to the group (kill(-pid, ...)) reaches the program and nothing of the test.
    bool own_group = false;
    // Signals the program starts with ignored, as under nohup; every other signal starts with
    // its default action whatever the test runner was given.
    std::vector<int> ignored = {};
};

// The child's environment is this process's, less every setting the tests control (the
// loader's LD_LIBRARY_PATH and LD_PRELOAD, the port libraries' VCHIP_*, LC75824_PARPORT and the
// fake driver's FAKE_PPDEV_*), plus `options.env`. With LD_PRELOAD among those, the
// AddressSanitizer runtime is told not to insist on coming first in the library list.

// Runs `command` (the program's path, then its arguments) with `input` on its standard input
// (then closed) and collects both outputs.
run_result run_program(const std::vector<std::string>& command, const std::string& input,
                       const run_options& options = {});

// An interactive session over pipes: the test writes entries only once the expected prompt
// has arrived.
struct session {
    int pid = -1;
    int to_child = -1;
    int from_child = -1;
    int errors_from_child = -1;
    std::string seen;
    std::string err; // standard error, collected by finish
    int signal = 0;  // set by finish: the signal that ended the program, 0 when it exited
};

session start_program(const std::string& program, const run_options& options = {});
// The same for `command`: the program's path, then its arguments.
session start_command(const std::vector<std::string>& command, const run_options& options = {});
// Reads until the output seen so far ends with `text`; false if it has not after `seconds`.
bool wait_for(session& s, const std::string& text, int seconds);
// Reads until the program closes its standard output, which it does only by ending; false if
// it has not after `seconds` without output.
bool ends_by_itself(session& s, int seconds);
void send(session& s, const std::string& input);
// Closes the input, reads both outputs to their end (standard output into `seen`) and returns
// the exit status as run_result has it.
int finish(session& s);
