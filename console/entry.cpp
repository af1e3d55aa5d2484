#include "entry.h"

#include <climits>

namespace {

// The white space "%d" skips in the C locale.
bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

entry_result reject(std::FILE* in, int c) {
    while (c != '\n' && c != EOF)
        c = std::getc(in);
    return entry_rejected;
}

} // namespace

entry_result read_entry(std::FILE* in, int* value) {
    int c = std::getc(in);
    while (is_blank(c))
        c = std::getc(in);
    if (c == EOF)
        return entry_end;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(in);
    }
    if (!is_digit(c))
        return reject(in, c);

    // Accumulate as a negative number so that INT_MIN fits.
    long long magnitude = 0;
    bool too_large = false;
    while (is_digit(c)) {
        if (!too_large) {
            magnitude = magnitude * 10 + (c - '0');
            too_large = magnitude > -static_cast<long long>(INT_MIN);
        }
        c = std::getc(in);
    }
    if (too_large || (!negative && magnitude > INT_MAX))
        return reject(in, c);

    if (c != EOF)
        std::ungetc(c, in);
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return entry_read;
}
