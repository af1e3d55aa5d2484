#include "entry.h"

#include "ending.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Bytes read from the input and not yet taken. The block is read straight from the
// descriptor, so that the wait before it is one an ending can cut short; an input without a
// descriptor (a stream in memory) never waits and is read through stdio a byte at a time.
constexpr int block_size = 4096;
uint8_t block[block_size + 4]; // room to put back the three bytes of a start that is no mark
int block_next = 0;
int block_end = 0;
bool input_over = false; // the end, a failed read or an ending: nothing more is read
int read_error = 0;

bool start_seen = false;
input_start start = start_plain;

// What a byte of the input is taken as once the start has been looked at.
int next_byte(std::FILE* in) {
    if (block_next < block_end)
        return block[block_next++];
    if (input_over)
        return EOF;
    int fd = fileno(in);
    if (fd < 0) {
        int c = std::getc(in);
        if (c == EOF) {
            input_over = true;
            if (std::ferror(in))
                read_error = errno != 0 ? errno : EIO;
        }
        return c;
    }
    for (;;) {
        if (!ending_wait_readable(fd)) {
            input_over = true;
            return EOF;
        }
        int n = static_cast<int>(read(fd, block, block_size));
        ending_wait_over();
        if (n > 0) {
            block_next = 1;
            block_end = n;
            return block[0];
        }
        if (n < 0 && errno == EINTR)
            continue; // a signal that is no ending, or one the wait will now report
        int error = n < 0 ? errno : 0;
        ending_settle(fd);
        input_over = true;
        read_error = error;
        return EOF;
    }
}

// Puts back bytes taken by next_byte, the last one taken first.
void put_back(int c) {
    if (c == EOF)
        return;
    if (block_next > 0) {
        block[--block_next] = static_cast<uint8_t>(c);
        return;
    }
    // Only after the one-byte reads of a stream in memory: make room at the front.
    for (int i = block_end; i > 0; --i)
        block[i] = block[i - 1];
    block[0] = static_cast<uint8_t>(c);
    ++block_end;
}

// The white space "%d" skips in the C locale.
bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

entry_result reject(std::FILE* in, int c) {
    while (c != '\n' && c != EOF)
        c = next_byte(in);
    return entry_rejected;
}

// At the end of the input the result depends on why it ended.
entry_result ended() {
    return read_error != 0 ? entry_failed : entry_end;
}

} // namespace

input_start entry_start(std::FILE* in) {
    if (start_seen)
        return start;
    start_seen = true;
    // The bytes that do not make a mark are put back, so the entry reading sees them as it
    // would without this look: a lone EF or FF is refused with the rest of its line.
    int first = next_byte(in);
    if (first == 0xEF) {
        int second = next_byte(in);
        if (second == 0xBB) {
            int third = next_byte(in);
            if (third == 0xBF)
                return start;
            put_back(third);
        }
        put_back(second);
    } else if (first == 0xFF || first == 0xFE) {
        int second = next_byte(in);
        if (first == 0xFF && second == 0xFE)
            start = start_utf16_le;
        else if (first == 0xFE && second == 0xFF)
            start = start_utf16_be;
        put_back(second);
    }
    put_back(first);
    return start;
}

bool entry_input_is_file(std::FILE* in) {
    struct stat status;
    int fd = fileno(in);
    return fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

entry_result read_entry(std::FILE* in, int* value) {
    if (entry_start(in) != start_plain)
        return entry_utf16;
    int c = next_byte(in);
    while (is_blank(c))
        c = next_byte(in);
    if (c == EOF)
        return ended();

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next_byte(in);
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
        c = next_byte(in);
    }
    if (too_large || (!negative && magnitude > INT_MAX))
        return reject(in, c);

    put_back(c);
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return entry_read;
}

int entry_error() {
    return read_error;
}

void entry_reset() {
    block_next = 0;
    block_end = 0;
    input_over = false;
    read_error = 0;
    start_seen = false;
    start = start_plain;
}
