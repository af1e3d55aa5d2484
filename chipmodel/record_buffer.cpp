/*
 * Hands the held bytes to the stream, then starts again empty.
 */
#include "record_buffer.h"

void record_drain(record_buffer* buffer, std::FILE* stream) {
    if (buffer->used != 0)
        std::fwrite(buffer->text, 1, buffer->used, stream);
    buffer->used = 0;
}
