// A file output of the chip model or the port library: a buffered stream that knows its name,
// so that every failure is reported on standard error with the output's label (the setting or
// option that asked for it), the file and the reason.
//
// A run's outputs go through three steps, so that a refused load changes no file:
//   1. output_open for each: opens without changing any content (files.h says what each kind
//      of file gets); a failure refuses the load;
//   2. output_start for each, once all are open: empties a replaced regular file;
//   or, when any open failed, outputs_abandon: closes them all without writing and removes
//      the files they created.
// A write that fails (a full disk, EIO) is reported at once and the output stops, while the
// others carry on; outputs_report_failures says it again at the end.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int output_path_max = 1024;
constexpr int output_buffer_size = 1 << 16;

struct output_file {
    std::FILE* stream; // null while the output is off, or once it has failed
    const char* setting;
    char path[output_path_max]; // as the setting gave it, for messages
    bool owned;                 // opened here, so closed here; false for a stream handed in
    bool replace;               // emptied by output_start
    bool created;               // created by output_open, at created_path
    bool pipe;                  // a FIFO or socket: its reader may go (files_pipe_hold)
    char created_path[output_path_max];
    int error; // errno of the first failure, 0 while there is none
    char buffer[output_buffer_size];
};

// Says a message on standard error, formatted as printf does (UTF-8; files_say shows it).
void output_say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The program named at the start of every message ("inpout32" unless set).
void output_set_program(const char* name);
const char* output_program();

// Forgets the outputs of the previous run (for outputs_abandon and outputs_report_failures).
void outputs_begin();

// Opens `path` into a fully buffered stream for the output named by `setting`, appended to or
// (from output_start on) replaced. Returns false after a message on standard error.
bool output_open(output_file* out, const char* setting, const char* path, bool append);

// Takes a stream that is already open, shown as `name` in messages; output_close then only
// flushes it.
void output_use(output_file* out, const char* setting, std::FILE* stream, const char* name);

// Counts an output that keeps no stream of its own (the panels), so that its failures are in
// the summary too.
void output_register(output_file* out, const char* setting, const char* path);

// Step 2 for every output opened since outputs_begin.
void outputs_start();

// Closes every output opened since outputs_begin without writing anything more, and removes the
// files they created.
void outputs_abandon();

// Writes `size` bytes; a failure is reported and stops the output.
void output_write(output_file* out, const void* data, size_t size);

// Checks the stream after formatted writes (and flushes them when `flush`); a failure is
// reported and stops the output.
void output_check(output_file* out, bool flush);

// Flushes and closes the stream, reporting a write error. Harmless when the output is off.
void output_close(output_file* out);

// Reports a failure of this output once: "<program>: cannot <doing> <path> (<setting>): <reason>"
// with the reason `error` (an errno value), and keeps it for the summary.
void output_report(output_file* out, const char* doing, const char* path, int error);

// One line on standard error for each output of the run that failed:
// "<program>: <path> (<setting>) is incomplete: <reason>".
void outputs_report_failures();
// Whether an output of the run has failed.
bool outputs_failed();
