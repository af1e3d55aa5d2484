// Copying a path into a caller's fixed buffer, for the platforms' file layers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>

// Copies `text` with its terminator into `out` (of `size` bytes); false with ENAMETOOLONG when
// it does not fit, so that a path is never cut.
inline bool path_copy(char* out, size_t size, const char* text) {
    size_t length = std::strlen(text);
    if (length >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, text, length + 1);
    return true;
}
