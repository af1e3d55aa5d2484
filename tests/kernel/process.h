// The host programs the suite drives: qemu, one per case and several at a time, and the tools
// that stage the guest (dpkg-deb, ldd, dpkg, find, cpio) and read its results (lc75824-decode).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Where a started program's standard streams go: files, /dev/null unless told.
struct redirections {
    std::string in = "/dev/null";
    std::string out = "/dev/null";
    std::string err = "/dev/null";
    std::string cwd; // empty: this program's own
};

// Starts `command` (the program, found on PATH unless it has a slash, then its arguments) and
// returns its pid, or -1 when it could not be started.
pid_t start(const std::vector<std::string>& command, const redirections& streams = {});

// The exit status as a shell shows it (128 + the signal's number when a signal ended it) of a
// program that has ended; -1 while it still runs.
int ended(pid_t pid);

// Waits for the program and returns its status as `ended` does.
int wait_for_end(pid_t pid);

struct captured {
    int status; // as `ended` gives it; 127 when the program could not be run
    std::string out;
    std::string err;
};

// Runs `command` to its end with no input and collects both outputs.
captured capture(const std::vector<std::string>& command);

// Runs `command` with its streams where told and ends this program when it fails: the staging
// steps have no case to fail, only the whole run.
void run_or_exit(const std::vector<std::string>& command, const redirections& streams = {});
