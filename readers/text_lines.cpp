/*
 * Hands out a text file's lines one by one as views into one reused buffer, so a view holds only
 * until the next read or close.
 */
#include "text_lines.h"

#include "line_read.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

void text_lines_start(text_lines* lines, std::FILE* file, const char* path) {
    *lines = {file, path, nullptr, 0, 0};
}

bool text_lines_next(text_lines* lines, std::string_view* line, std::string* error) {
    // An errno left by an earlier call must not reach the message below.
    errno = 0;
    std::ptrdiff_t length = line_read(&lines->buffer, &lines->capacity, lines->file);
    if (length < 0) {
        if (std::ferror(lines->file))
            *error = std::string(lines->path) + ": " + std::strerror(errno);
        return false;
    }
    ++lines->number;
    size_t size = static_cast<size_t>(length);
    // The line feed goes first, which exposes a carriage return before it: "ab\r\n" shrinks from 4
    // to 3 to 2.
    if (size > 0 && lines->buffer[size - 1] == '\n')
        --size;
    if (size > 0 && lines->buffer[size - 1] == '\r')
        --size;
    *line = std::string_view(lines->buffer, size);
    return true;
}

void text_lines_close(text_lines* lines) {
    std::free(lines->buffer);
    *lines = {};
}

std::string text_lines_fault(const text_lines* lines, const std::string& message) {
    return std::string(lines->path) + ":" + std::to_string(lines->number) + ": " + message;
}
