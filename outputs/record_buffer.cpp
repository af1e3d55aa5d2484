/*
 * Hands the held records over in one write.
 */
#include "record_buffer.h"

void record_drain(record_buffer* buffer, output_file* out) {
    if (buffer->used != 0)
        output_write(out, buffer->text, buffer->used);
    // Emptied even if the write failed: record_start needs the room.
    buffer->used = 0;
}
