/*
 * Carries a file output from open to close, with the stream's buffer inside the caller's struct,
 * which must therefore stay in place until the close. A null stream marks the output as off.
 * Failures met after the path check share one report, which speaks once per open.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

bool output_open(output_file* out, const char* setting, const char* path, const char* mode) {
    out->setting = setting;
    out->failed = false;
    out->stream = nullptr;
    size_t length = std::strlen(path);
    // A length equal to the array size is refused too, since the terminator needs a byte: 1023
    // fits, 1024 does not.
    if (length >= sizeof out->path) {
        std::fprintf(stderr, "inpout32: cannot open %s (%s): path longer than %d bytes\n", path,
                     setting, output_path_max - 1);
        return false;
    }
    std::memcpy(out->path, path, length + 1);
    out->stream = std::fopen(path, mode);
    if (out->stream == nullptr) {
        output_report(out, "open", path);
        return false;
    }
    std::setvbuf(out->stream, out->buffer, _IOFBF, sizeof out->buffer);
    return true;
}

void output_close(output_file* out) {
    if (out->stream == nullptr)
        return;
    bool written = std::fflush(out->stream) == 0 && std::ferror(out->stream) == 0;
    if (!written)
        output_report(out, "write", out->path);
    if (std::fclose(out->stream) != 0 && written)
        output_report(out, "close", out->path);
    out->stream = nullptr;
}

void output_report(output_file* out, const char* doing, const char* path) {
    if (out->failed)
        return;
    out->failed = true;
    std::fprintf(stderr, "inpout32: cannot %s %s (%s): %s\n", doing, path, out->setting,
                 std::strerror(errno));
}
