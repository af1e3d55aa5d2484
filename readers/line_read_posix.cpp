/*
 * Leaves the work to getline, whose contract line_read shares.
 */
#include "line_read.h"

#include <sys/types.h>

std::ptrdiff_t line_read(char** buffer, size_t* capacity, std::FILE* file) {
    return getline(buffer, capacity, file);
}
