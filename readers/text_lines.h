// Line-by-line reading of a text capture, with the line number for messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct text_lines {
    std::FILE* file;  // the caller's
    const char* path; // the input's name, for messages
    char* buffer;
    size_t capacity;
    uint64_t number; // of the line last read, from 1
};

// Starts on `file`, named `path` in messages.
void text_lines_start(text_lines* lines, std::FILE* file, const char* path);

// The next line without its line end ("\n" or "\r\n"). Returns false at the end of the file,
// and on a read error with the reason in `error` (left empty at the end of the file).
bool text_lines_next(text_lines* lines, std::string_view* line, std::string* error);

// Lets go of the line buffer; the file stays open.
void text_lines_close(text_lines* lines);

// "<path>:<line>: <message>", for a fault in the line last read.
std::string text_lines_fault(const text_lines* lines, const std::string& message);
