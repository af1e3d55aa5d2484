// The command line. The tool's work is the session on standard input; its arguments only ask
// what it is, and they are answered before the port library is loaded, so that looking the
// tool up at the bench never sends the chip anything.
#pragma once

// Whether the command line asks for a session: true without arguments. Otherwise answers it,
// and *status is the exit status to end with: `--help` (or `-h`) prints the usage and
// `--version` the version on standard output, 0; anything else (an unknown argument, one too
// many) gets a usage line on standard error, 2; a standard output that cannot take the answer
// is said on standard error, 1.
bool arguments_ask_for_session(int argc, char** argv, int* status);
