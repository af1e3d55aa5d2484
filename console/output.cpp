#include "output.h"

#include <cerrno>
#include <cstdio>

namespace {

char output_buffer[output_capacity];

int first_error = 0;

} // namespace

void output_begin() {
    first_error = 0;
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

void output_flush() {
    errno = 0;
    // The error flag also catches a write the stream made on its own when its buffer ran full.
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!failed)
        return;
    if (first_error == 0)
        first_error = errno != 0 ? errno : EIO;
    // The stream has already let go of the text it could not write; clearing the flag lets the
    // next flush report on its own text.
    std::clearerr(stdout);
}

int output_error() {
    return first_error;
}
