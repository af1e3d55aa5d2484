#include "vcd_scanner.h"

#include <cerrno>
#include <cstring>

namespace vcd {

namespace {

// The file is read in large blocks: the scan of a value change then costs its bytes alone. A
// word longer than a block grows the buffer to hold it.
// The first block is small, so that a small file costs no large buffer.
constexpr size_t block_size = 1 << 20;
constexpr size_t first_block_size = 1 << 16;

} // namespace

bool fail(scanner* in, uint64_t line, const std::string& message) {
    *in->error = std::string(in->path) + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool fail_io(scanner* in) {
    *in->error = std::string(in->path) + ": " + std::strerror(errno);
    return false;
}

bool refill(scanner* in) {
    if (in->at_eof)
        return true;
    size_t left = in->end - in->pos;
    size_t block = in->blocks == 0 ? first_block_size : block_size;
    ++in->blocks;
    if (in->buffer.size() < left + block + padding) {
        // A new buffer with only the bytes left (growing the old one would copy all of it), and
        // room for a longer word left next time, so that the large blocks' buffer is made once.
        std::vector<char> grown(left + block + block / 16 + padding);
        std::memcpy(grown.data(), in->buffer.data() + in->pos, left);
        in->buffer.swap(grown);
    } else if (left > 0 && in->pos > 0) {
        std::memmove(in->buffer.data(), in->buffer.data() + in->pos, left);
    }
    in->pos = 0;
    in->end = left;
    size_t got = std::fread(in->buffer.data() + left, 1, block, in->file);
    in->end += got;
    std::memset(in->buffer.data() + in->end, ' ', padding);
    if (got < block) {
        if (std::ferror(in->file))
            return fail_io(in);
        in->at_eof = true;
    }
    return true;
}

// The byte after the data is a sentinel that stops each of the two scans, set for the scan
// before it: no scan tests for the buffer's end.
bool next_token(scanner* in, std::string_view* token, uint64_t* line) {
    char* data = in->buffer.data();
    for (;;) {
        data[in->end] = 'a';
        const char* p = data + in->pos;
        uint64_t lines = 0;
        while (is_space(*p)) {
            lines += *p == '\n';
            ++p;
        }
        in->line += lines;
        in->pos = static_cast<size_t>(p - data);
        if (in->pos < in->end || in->at_eof)
            break;
        if (!refill(in))
            return false;
        data = in->buffer.data();
    }
    *line = in->line;
    size_t i = in->pos;
    for (;;) {
        data[in->end] = ' ';
        const char* q = data + i;
        while (!is_space(*q))
            ++q;
        i = static_cast<size_t>(q - data);
        if (i < in->end || in->at_eof) {
            *token = std::string_view(data + in->pos, i - in->pos);
            in->pos = i;
            return true;
        }
        // The word runs past the buffer: refill keeps it, moved to the start.
        size_t length = i - in->pos;
        if (!refill(in))
            return false;
        data = in->buffer.data();
        i = length;
    }
}

bool until_end(scanner* in, const char* keyword, uint64_t keyword_line, std::string* words) {
    std::string_view token;
    uint64_t line = 0;
    for (;;) {
        if (!next_token(in, &token, &line))
            return false;
        if (token.empty())
            return fail(in, keyword_line, std::string(keyword) + " without $end");
        if (token == "$end")
            return true;
        if (words != nullptr) {
            if (!words->empty())
                words->push_back(' ');
            words->append(token);
        }
    }
}

namespace {

// The last line feed in [begin, end), or null: memrchr, which not every C library has (MinGW's
// lacks it).
const char* last_line_end(const char* begin, const char* end) {
    while (end != begin)
        if (*--end == '\n')
            return end;
    return nullptr;
}

} // namespace

bool whole_lines(scanner* in, size_t* limit) {
    for (;;) {
        if (in->at_eof) {
            *limit = in->end;
            return true;
        }
        const char* data = in->buffer.data();
        const char* last = last_line_end(data + in->pos, data + in->end);
        if (last != nullptr) {
            *limit = static_cast<size_t>(last - data) + 1;
            return true;
        }
        if (!refill(in))
            return false;
    }
}

} // namespace vcd
