// One line of a stream, as POSIX getline reads it, on every platform.
#pragma once

#include <cstddef>
#include <cstdio>

// The next line of `file` with its '\n' (none on a last line without one) into `*buffer`, grown
// with realloc as needed (`*capacity` bytes, a NUL after the line). Returns the line's length,
// NUL bytes within it counted; -1 at the end of the file or on a read error (errno set).
std::ptrdiff_t line_read(char** buffer, size_t* capacity, std::FILE* file);
