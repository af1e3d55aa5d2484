// Starts the programs the tests drive: the built tool as a user runs it, over pipes for its
// standard input and output, the README's example commands, and the host programs of the suites
// (Wine, qemu, the staging tools), with a time limit, files for their streams, or in the
// background.
#pragma once

#include <string>
#include <vector>

struct run_result {
    std::string out;
    std::string err;
    // Exit status as the shell shows it: 0..255, 128 + the signal's number when a signal ended
    // the program; -1 when it could not be run.
    int status;
    int signal = 0;         // the signal that ended the program, 0 when it exited
    bool timed_out = false; // killed for outliving run_options::time_limit
};

// The settings the tests control: the loader's LD_LIBRARY_PATH and LD_PRELOAD, the port
// libraries' VCHIP_*, LC75824_PARPORT, the port base LC75824_PORT_BASE and the fake driver's
// FAKE_PPDEV_*. An entry ending in '=' names one setting, any other entry every setting whose
// name starts with it.
inline const std::vector<std::string> test_settings = {
    "LD_PRELOAD=",      "LD_LIBRARY_PATH=",   "FAKE_PPDEV_",
    "LC75824_PARPORT=", "LC75824_PORT_BASE=", "VCHIP_"};

struct run_options {
    std::vector<std::string> env = {}; // "NAME=value", each in place of an inherited NAME
    std::string cwd = {};              // empty: the test's own
    // A process group of its own, led by the program, as a terminal gives a foreground job: a
    // signal sent to the group (kill(-pid, ...)) reaches the program and nothing of the test.
    // A program killed by the tests (time_limit, a session left) is killed with its group.
    bool own_group = false;
    // Signals the program starts with ignored, as under nohup; every other signal starts with
    // its default action whatever the test runner was given.
    std::vector<int> ignored = {};
    // What of this process's environment the program does not get, as test_settings names it:
    // a run decides its outcome only by what `env` sets.
    std::vector<std::string> dropped = test_settings;
    // Seconds run_program gives the program in all, after which it is killed and its result
    // says so (a session has finish's `seconds`). 0: no limit; reading its outputs then stops
    // after 30 s in which none came.
    int time_limit = 0;
    // Files for the standard streams of a program started in the background (standard output
    // and error made afresh; empty: /dev/null). run_program takes `in_file` too, in place of its
    // input pipe; a session has pipes only.
    std::string in_file = {};
    std::string out_file = {};
    std::string err_file = {};
    // run_program only: standard error on standard output's pipe, both in run_result::out as
    // they came, as a terminal shows them.
    bool one_output = false;
};

// The child's environment is this process's, less `options.dropped`, plus `options.env`. With
// LD_PRELOAD among those added, the AddressSanitizer runtime is told not to insist on coming
// first in the library list. The program is the command's first word, found on PATH unless it
// has a slash; the child has only its three standard streams open.

// Runs `command` (the program, then its arguments) with `input` on its standard input (then
// closed; the file `options.in_file` instead when given) and collects both outputs.
run_result run_program(const std::vector<std::string>& command, const std::string& input,
                       const run_options& options = {});

// An interactive session over pipes: the test writes entries only once the expected prompt
// has arrived.
//
// A session owns its program and pipes, as a variable of the test's: however the test leaves it
// (finish, or an assertion ending the test first), its end closes the pipes and reaps the
// program, killed first (with its group when it has one) if finish has not reaped it. No program
// and no descriptor outlives the session. It is moved (out of start_command), never copied.
struct session {
    int pid = -1;
    int to_child = -1;
    int from_child = -1;
    int errors_from_child = -1;
    std::string seen;
    std::string err;        // standard error, collected by finish
    int signal = 0;         // set by finish: the signal that ended the program, 0 when it exited
    bool timed_out = false; // set by finish: killed for outliving its time
    bool own_group = false; // as run_options had it
    bool reaped = false;    // set by finish

    session() = default;
    session(session&& other) noexcept;
    session& operator=(session&&) = delete;
    ~session();
};

session start_program(const std::string& program, const run_options& options = {});
// The same for `command`: the program's path, then its arguments.
session start_command(const std::vector<std::string>& command, const run_options& options = {});
// Reads until the output seen so far ends with `text`; false if it has not after `seconds`.
bool wait_for(session& s, const std::string& text, int seconds);
// Reads until the program closes its standard output, which it does only by ending; false if
// it has not after `seconds` without output.
bool ends_by_itself(session& s, int seconds);
// Writes `input` whole to the program; false when it could not.
bool send(session& s, const std::string& input);
// Closes the input, reads both outputs to their end (standard output into `seen`) and returns
// the exit status as run_result has it. With `seconds`, a program still running after them is
// killed and `timed_out` set.
int finish(session& s, int seconds = 0);

// Starts `command` with its streams on the files `options` names and returns at once: its pid,
// or -1 when it could not be started. The status comes from `ended` or `wait_for_end`.
int start_in_background(const std::vector<std::string>& command, const run_options& options = {});
// The exit status, as run_result has it, of a program that has ended; -1 while it still runs,
// 127 when there is no such program to wait for.
int ended(int pid);
// Waits for the program to end and returns its status as `ended` does.
int wait_for_end(int pid);

// The program found for `name` on PATH, or "" if there is none.
std::string which(const std::string& name);
