// A file output of the chip model or the port library: a buffered stream that knows its name,
// so that every failure is reported on standard error with the output's label (the setting or
// option that asked for it), the file and the reason.
#pragma once

#include <cstdio>

constexpr int output_path_max = 1024;
constexpr int output_buffer_size = 1 << 16;

struct output_file {
    std::FILE* stream; // null while the output is off
    const char* setting;
    char path[output_path_max];
    bool owned;  // opened here, so closed here; false for a stream handed in (output_use)
    bool failed; // a write error has been reported already
    char buffer[output_buffer_size];
};

// The program named at the start of every message ("inpout32" unless set).
void output_set_program(const char* name);
const char* output_program();

// Opens `path` with fopen's `mode` into a fully buffered stream for the output named by
// `setting`. Returns false after a message on standard error.
bool output_open(output_file* out, const char* setting, const char* path, const char* mode);

// Takes a stream that is already open, shown as `name` in messages; output_close then only
// flushes it.
void output_use(output_file* out, const char* setting, std::FILE* stream, const char* name);

// Flushes and closes the stream, reporting a write error. Harmless when the output is off.
void output_close(output_file* out);

// Reports a failure of this output once: "<program>: cannot <doing> <path> (<setting>): <reason>"
// with the reason taken from errno.
void output_report(output_file* out, const char* doing, const char* path);
