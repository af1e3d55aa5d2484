// The command line. The tool's work is the session on standard input, or with `--walk` the
// line walk; its other arguments only ask what it is, and they are answered before the port
// library is loaded, so that looking the tool up at the bench never sends the chip anything.
#pragma once

#include <cstdint>

// What the command line asks the tool to run.
enum run_asked : uint8_t {
    run_session, // no arguments
    run_walk,    // `--walk`: the line walk (walk.h)
    run_nothing, // a question answered, or a refusal: end with *status
};

// Reads the command line. Without arguments a session; `--walk` alone the line walk. Otherwise
// answers it, and *status is the exit status to end with: `--help` (or `-h`) prints the usage
// and `--version` the version on standard output, 0; anything else (an unknown argument, one too
// many) gets a usage line on standard error, 2; a standard output that cannot take the answer
// is said on standard error, 1.
run_asked arguments_ask(int argc, char** argv, int* status);
