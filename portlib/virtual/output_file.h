// A file output of the virtual chip: a buffered stream that knows its name, so that every
// failure is reported on standard error with the setting, the file and the reason.
#pragma once

#include <cstdio>

constexpr int output_path_max = 1024;
constexpr int output_buffer_size = 1 << 16;

struct output_file {
    std::FILE* stream; // null while the output is off
    const char* setting;
    char path[output_path_max];
    bool failed; // a write error has been reported already
    char buffer[output_buffer_size];
};

// Opens `path` with fopen's `mode` into a fully buffered stream for the output named by
// `setting` (the environment variable). Returns false after a message on standard error.
bool output_open(output_file* out, const char* setting, const char* path, const char* mode);

// Flushes and closes the stream, reporting a write error. Harmless when the output is off.
void output_close(output_file* out);

// Reports a failure of this output once: "inpout32: cannot <doing> <path> (<setting>): <reason>"
// with the reason taken from errno.
void output_report(output_file* out, const char* doing, const char* path);
