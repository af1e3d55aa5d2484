// The capture input on POSIX: a stream of our own (fopencookie) that gives the kept bytes again.
#include "capture_input.h"
#include "capture_input_fault.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

ssize_t read_input(void* cookie, char* buffer, size_t size) {
    capture_input* input = static_cast<capture_input*>(cookie);
    if (input->next < input->kept.size()) {
        size_t n = std::min(size, input->kept.size() - input->next);
        std::memcpy(buffer, input->kept.data() + input->next, n);
        input->next += n;
        if (!input->keeping && input->next == input->kept.size()) {
            std::string().swap(input->kept);
            input->next = 0;
        }
        return static_cast<ssize_t>(n);
    }
    size_t got = std::fread(buffer, 1, size, input->source);
    if (got == 0 && std::ferror(input->source))
        return -1; // errno is fread's
    if (input->keeping) {
        input->kept.append(buffer, got);
        input->next = input->kept.size();
    }
    return static_cast<ssize_t>(got);
}

// Only back to the start, which capture_input_rewind asks for, while everything read is kept
// (the stream asks where it is first: the end of what is kept).
int seek_input(void* cookie, off64_t* offset, int whence) {
    capture_input* input = static_cast<capture_input*>(cookie);
    if (!input->keeping || *offset != 0 || (whence != SEEK_SET && whence != SEEK_CUR)) {
        errno = ESPIPE;
        return -1;
    }
    if (whence == SEEK_SET)
        input->next = 0;
    *offset = static_cast<off64_t>(input->next);
    return 0;
}

bool stat_of(const capture_input& input, struct stat* st) {
    int fd = input.source != nullptr ? fileno(input.source) : -1;
    return fd >= 0 && fstat(fd, st) == 0;
}

} // namespace

bool capture_input_over(capture_input* input, std::FILE* source, const std::string& name,
                        std::string* error) {
    input->name = name;
    input->source = source;
    input->owned = false;
    input->kept.clear();
    input->next = 0;
    input->keeping = true;
    // Each read of the stream is one read of the source, into the stream's buffer.
    std::setvbuf(source, nullptr, _IONBF, 0);
    input->file = fopencookie(input, "rb", {read_input, nullptr, seek_input, nullptr});
    if (input->file == nullptr)
        return capture_input_fault(name, error);
    // Readers take large pieces; a large buffer makes them one call each.
    std::setvbuf(input->file, nullptr, _IOFBF, 1 << 16);
    return true;
}

void capture_input_rewind(capture_input* input, bool last) {
    std::fseek(input->file, 0, SEEK_SET);
    std::clearerr(input->file);
    if (!last)
        return;
    input->keeping = false;
    // The stream may have gone back within its own buffer, which holds all that was read.
    if (input->next == input->kept.size()) {
        std::string().swap(input->kept);
        input->next = 0;
    }
}

namespace {

bool same_file(const capture_input& input, const struct stat& other) {
    struct stat own {};
    return stat_of(input, &own) && S_ISREG(other.st_mode) && own.st_dev == other.st_dev &&
           own.st_ino == other.st_ino;
}

} // namespace

bool capture_input_is_file(const capture_input& input, const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && same_file(input, st);
}

bool capture_input_is_stream(const capture_input& input, std::FILE* stream) {
    struct stat st {};
    return fstat(fileno(stream), &st) == 0 && same_file(input, st);
}

bool capture_input_is_regular(const capture_input& input) {
    struct stat st {};
    return stat_of(input, &st) && S_ISREG(st.st_mode);
}

void capture_input_close(capture_input* input) {
    if (input->file != nullptr)
        std::fclose(input->file);
    if (input->owned && input->source != nullptr)
        std::fclose(input->source);
    input->file = nullptr;
    input->source = nullptr;
    std::string().swap(input->kept);
}
