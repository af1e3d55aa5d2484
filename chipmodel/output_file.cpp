/*
 * Keeps an output stream with its path, its buffer and the setting that asked for it, and reports
 * its failures on standard error. A stream is either opened here and owned, or lent by the caller
 * and only flushed at close. `failed` limits output_report to one message per output until it is
 * opened or used again.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

namespace {

const char* program = "inpout32";

bool set_path(output_file* out, const char* path) {
    size_t length = std::strlen(path);
    if (length >= sizeof out->path) {
        std::fprintf(stderr, "%s: cannot open %s (%s): path longer than %d bytes\n", program, path,
                     out->setting, output_path_max - 1);
        return false;
    }
    std::memcpy(out->path, path, length + 1);
    return true;
}

} // namespace

void output_set_program(const char* name) {
    // Only the pointer is kept, so the name must outlive every later message.
    program = name;
}

const char* output_program() {
    return program;
}

bool output_open(output_file* out, const char* setting, const char* path, const char* mode) {
    out->setting = setting;
    out->failed = false;
    out->owned = true;
    out->stream = nullptr;
    if (!set_path(out, path))
        return false;
    out->stream = std::fopen(path, mode);
    if (out->stream == nullptr) {
        output_report(out, "open", path);
        return false;
    }
    // Must come before any other operation on the stream. The buffer lies inside `out`, which
    // therefore has to stay in place until the stream is closed.
    std::setvbuf(out->stream, out->buffer, _IOFBF, sizeof out->buffer);
    return true;
}

void output_use(output_file* out, const char* setting, std::FILE* stream, const char* name) {
    out->setting = setting;
    out->failed = false;
    out->owned = false;
    out->stream = stream;
    if (!set_path(out, name))
        out->path[0] = '\0';
}

void output_close(output_file* out) {
    if (out->stream == nullptr)
        return;
    // fflush shows whether the remaining bytes got out; ferror remembers a write that failed
    // earlier.
    bool written = std::fflush(out->stream) == 0 && std::ferror(out->stream) == 0;
    if (!written)
        output_report(out, "write", out->path);
    // An owned stream is closed even after a failed write, but its close error is reported only if
    // the write succeeded.
    if (out->owned && std::fclose(out->stream) != 0 && written)
        output_report(out, "close", out->path);
    out->stream = nullptr;
}

void output_report(output_file* out, const char* doing, const char* path) {
    if (out->failed)
        return;
    out->failed = true;
    std::fprintf(stderr, "%s: cannot %s %s (%s): %s\n", program, doing, path, out->setting,
                 std::strerror(errno));
}
