// The floors' way of reading a text capture: the file in large blocks, each cut after its last
// complete line, so that a scanner runs to the block's end without checking for it inside a
// line. A last line without its newline is given one.
#pragma once

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

struct line_blocks {
    static constexpr size_t size = 1 << 20;
    int fd = -1;
    size_t kept = 0;   // bytes of an unfinished line, at the buffer's start
    size_t handed = 0; // bytes handed out by the last call
    bool ended = false;
    char buffer[size + 1];
};

// Opens `path` for reading (standard input for "-").
inline void open_blocks(line_blocks& in, const char* path) {
    in.fd = std::strcmp(path, "-") == 0 ? 0 : open(path, O_RDONLY);
    posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// The next block, [begin, end) of whole lines; false at the end of the file.
inline bool next_block(line_blocks& in, const char*& begin, const char*& end) {
    if (in.ended)
        return false;
    std::memmove(in.buffer, in.buffer + in.handed, in.kept);
    size_t filled = in.kept;
    for (;;) {
        ssize_t got = read(in.fd, in.buffer + filled, line_blocks::size - filled);
        if (got <= 0) {
            in.ended = true;
            if (filled == 0)
                return false;
            if (in.buffer[filled - 1] != '\n')
                in.buffer[filled++] = '\n';
            in.kept = 0;
            begin = in.buffer;
            end = in.buffer + filled;
            return true;
        }
        filled += static_cast<size_t>(got);
        const char* last = static_cast<const char*>(memrchr(in.buffer, '\n', filled));
        if (last != nullptr) {
            in.handed = static_cast<size_t>(last + 1 - in.buffer);
            in.kept = filled - in.handed;
            begin = in.buffer;
            end = last + 1;
            return true;
        }
    }
}
