#include "replace_file.h"

#include <cstdio>

// POSIX rename replaces an existing target atomically.
bool replace_file(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}
