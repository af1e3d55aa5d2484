#include "output.h"

#include "ending.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

char output_buffer[output_capacity];

int first_error = 0;
bool failure_reported = false;

} // namespace

void output_begin() {
    first_error = 0;
    failure_reported = false;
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

bool output_report_failure() {
    if (first_error == 0 || failure_reported)
        return false;
    failure_reported = true;
    if (ending_from_write_error(first_error))
        return false;
    std::fprintf(stderr, "lc75824-test: standard output: %s\n", std::strerror(first_error));
    return true;
}
