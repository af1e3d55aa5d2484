// A file output of the chip model or the port library: a buffered stream that knows its name,
// so that every failure is reported on standard error with the output's label (the setting or
// option that asked for it), the file and the reason.
//
// A run's outputs are kept in a registry its owner holds (the chip model holds one per run), and
// go through three steps, so that a refused load changes no file:
//   0. outputs_begin: the registry empty, with the program its messages name;
//   1. output_open for each: opens without changing any content (files.h says what each kind
//      of file gets); a failure refuses the load;
//   2. outputs_start, once all are open: empties each replaced regular file;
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
    // Everything starts empty but the buffer, which holds nothing until written: a chip model
    // holds several outputs, mostly off, and zeroing their buffers was most of the cost of a
    // short decode (a model is made for every capture the decoder reads).
    output_file() {}
    std::FILE* stream = nullptr;   // null while the output is off, or once it has failed
    const char* program = nullptr; // its registry's, named first in its messages
    const char* setting = nullptr;
    char path[output_path_max] = {}; // as the setting gave it, for messages
    bool owned = false;              // opened here, so closed here; false for a stream handed in
    bool replace = false;            // emptied by output_start
    bool created = false;            // created by output_open, at created_path
    bool pipe = false;               // a FIFO or socket: its reader may go (files_pipe_hold)
    char created_path[output_path_max] = {};
    int error = 0; // errno of the first failure, 0 while there is none
    char buffer[output_buffer_size];
};

// Says a message on standard error, formatted as printf does (UTF-8; files_say shows it).
void output_say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The outputs of one run: the access log, the waveform, the transfer log and two panels. It
// holds pointers to them: each output_file stays where its owner keeps it, registered from its
// open to the next outputs_begin.
constexpr int outputs_max = 8;
struct output_registry {
    const char* program; // named at the start of every message ("inpout32", "lc75824-decode")
    output_file* outputs[outputs_max];
    int count;
};

// Forgets the outputs of the previous run (for outputs_abandon and outputs_report_failures);
// messages from now on name `program`.
void outputs_begin(output_registry* registry, const char* program);

// Opens `path` into a fully buffered stream for the output named by `setting`, appended to or
// (from outputs_start on) replaced, and registers it. Returns false after a message on standard
// error.
bool output_open(output_registry* registry, output_file* out, const char* setting, const char* path,
                 bool append);

// Registers a stream that is already open, shown as `name` in messages; output_close then only
// flushes it.
void output_use(output_registry* registry, output_file* out, const char* setting, std::FILE* stream,
                const char* name);

// Registers an output that keeps no stream of its own (the panels), so that its failures are in
// the summary too.
void output_register(output_registry* registry, output_file* out, const char* setting,
                     const char* path);

// Step 2 for every output registered since outputs_begin.
void outputs_start(output_registry* registry);

// Closes every output registered since outputs_begin without writing anything more, and removes
// the files they created.
void outputs_abandon(output_registry* registry);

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
void outputs_report_failures(const output_registry& registry);
// Whether an output of the run has failed.
bool outputs_failed(const output_registry& registry);
