// The capture file, opened once and read once: a pipe, a process substitution or standard
// input ("-") gives its bytes only once, so what is looked at before the reader starts (the
// format detection, the CSV preamble) is kept and read again from the start.
//
// Readers read `file`, an ordinary stream: the kept bytes first, then the rest of the source.
// On Windows, which has no streams of one's own making, `file` is the source itself when it can
// seek, or else a temporary copy of all of it, made when the input is opened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct capture_input {
    std::string name; // for messages: the path, or "standard input"
    std::FILE* file;  // the readers' stream; null while closed
    // The rest is the module's own.
    std::FILE* source; // the file itself, read without a buffer of its own
    bool owned;        // a file this module opened (not standard input, not a caller's stream)
    std::string kept;  // the bytes read from the source while keeping
    size_t next;       // of `kept`, the next byte to give
    bool keeping;
};

// Opens `path`, "-" for standard input. Returns false with "<path>: <reason>" in `error`. The
// input stays where it is while open (the stream refers to it).
bool capture_input_open(capture_input* input, const std::string& path, std::string* error);
// The same over a stream already open (a test's bytes in memory), which stays the caller's.
bool capture_input_over(capture_input* input, std::FILE* source, const std::string& name,
                        std::string* error);

// Back to the first byte. With `last`, the bytes kept are given once more and then let go, and
// nothing more is kept: the reader that follows reads the input to its end in constant memory.
void capture_input_rewind(capture_input* input, bool last);

// Whether the regular file `path`, or the stream `stream`, is the input's own file under any
// name: an output that is the input would empty it before it is read. False for anything else
// (a name that does not exist, a device, a pipe, an input in memory).
bool capture_input_is_file(const capture_input& input, const char* path);
bool capture_input_is_stream(const capture_input& input, std::FILE* stream);

// A regular file: it can be opened again by name (libsigrok opens a session by name).
bool capture_input_is_regular(const capture_input& input);

void capture_input_close(capture_input* input);
