#include "output.h"

#include <cstdio>

namespace {

// Larger than all a single command prints between two entries (two transfers, the status line
// and the menu come to about 1.1 KiB), so each entry costs at most one write.
char output_buffer[8192];

} // namespace

void output_begin() {
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

void output_flush() {
    std::fflush(stdout);
}
