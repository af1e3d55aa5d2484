// Records formatted straight into memory and handed to their stream in large pieces: an output
// that writes a record per line change then costs no library call per record. The stream sees
// the same bytes in the same order; they only reach it later, so whoever flushes or closes the
// stream drains the buffer first.
#pragma once

#include <cstddef>
#include <cstdio>

// The longest record a caller may write between record_start and record_end.
constexpr size_t record_max = 256;

struct record_buffer {
    size_t used;
    char text[1 << 16];
};

// Hands everything held to `stream` (a failed write shows in the stream's error flag).
void record_drain(record_buffer* buffer, std::FILE* stream);

// Where the next record goes: room for record_max bytes, made by draining when short.
inline char* record_start(record_buffer* buffer, std::FILE* stream) {
    if (sizeof buffer->text - buffer->used < record_max)
        record_drain(buffer, stream);
    return buffer->text + buffer->used;
}

// Takes the record that ends at `end`.
inline void record_end(record_buffer* buffer, const char* end) {
    buffer->used = static_cast<size_t>(end - buffer->text);
}
