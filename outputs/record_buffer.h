// Records formatted straight into memory and handed to their output in large pieces: an output
// that writes a record per line change then costs no library call per record. The output sees
// the same bytes in the same order, only later, so the buffer is drained before the output is
// closed; a failed write is reported when a piece is handed over.
#pragma once

#include "output_file.h"

#include <cstddef>

// The longest record a caller may write between record_start and record_end.
constexpr size_t record_max = 256;

struct record_buffer {
    size_t used;
    char text[1 << 16];
};

// Hands everything held to `out` (output_write, which reports a failure and stops the output).
void record_drain(record_buffer* buffer, output_file* out);

// Where the next record goes: room for record_max bytes, made by draining when short.
inline char* record_start(record_buffer* buffer, output_file* out) {
    if (sizeof buffer->text - buffer->used < record_max)
        record_drain(buffer, out);
    return buffer->text + buffer->used;
}

// Takes the record that ends at `end`.
inline void record_end(record_buffer* buffer, const char* end) {
    buffer->used = static_cast<size_t>(end - buffer->text);
}
