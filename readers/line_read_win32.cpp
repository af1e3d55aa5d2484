// Windows' C runtime has no getline: a byte at a time from the stream's buffer, under one lock.
#include "line_read.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool grow(char** buffer, size_t* capacity, size_t needed) {
    if (needed <= *capacity)
        return true;
    size_t size = *capacity < 128 ? 128 : *capacity;
    while (size < needed)
        size *= 2;
    // The caller's pointer and capacity change only on success; after a failure the old buffer is
    // still valid and still the caller's.
    char* bigger = static_cast<char*>(std::realloc(*buffer, size));
    if (bigger == nullptr) {
        errno = ENOMEM;
        return false;
    }
    *buffer = bigger;
    *capacity = size;
    return true;
}

} // namespace

std::ptrdiff_t line_read(char** buffer, size_t* capacity, std::FILE* file) {
    size_t length = 0;
    bool ok = true;
    _lock_file(file);
    for (;;) {
        int c = _getc_nolock(file);
        if (c == EOF)
            break;
        // Room for this byte and for the NUL that closes the line.
        if (!grow(buffer, capacity, length + 2)) {
            ok = false;
            break;
        }
        (*buffer)[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    _unlock_file(file);
    // Bytes before the end of the file without a '\n' still make a line; only an end with nothing
    // read gives -1.
    if (!ok || length == 0)
        return -1;
    (*buffer)[length] = '\0';
    return static_cast<std::ptrdiff_t>(length);
}
