#include "capture_format.h"

#include "qemu_trace_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t peek_size = 4096;

struct format_name {
    const char* name;
    capture_format format;
};

const format_name names[] = {
    {"vcd", capture_format::vcd},
    {"sr", capture_format::sr},
    {"access-log", capture_format::access_log},
    {"qemu-trace", capture_format::qemu_trace},
    {"csv", capture_format::csv},
    {"binary", capture_format::binary},
};

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool is_text(std::string_view bytes) {
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 0 || (u < 0x20 && c != '\n' && c != '\r' && c != '\t'))
            return false;
    }
    return true;
}

// The format of a file that begins with `head` (not empty). False when none fits.
bool format_of_content(std::string_view head, capture_format* format) {
    if (starts_with(head, "PK\x03\x04")) {
        *format = capture_format::sr;
        return true;
    }
    size_t first = head.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && head[first] == '$') {
        *format = capture_format::vcd;
        return true;
    }
    std::string_view line = head.substr(first == std::string_view::npos ? 0 : first);
    line = line.substr(0, line.find('\n'));
    if (starts_with(line, "out 0x") || starts_with(line, "in 0x")) {
        *format = capture_format::access_log;
        return true;
    }
    // A trace may begin with other events than the port's.
    size_t event = qemu_trace_event_start(line);
    if ((event != std::string_view::npos && starts_with(line.substr(event), "parallel_ioport_")) ||
        head.find("\nparallel_ioport_") != std::string_view::npos ||
        head.find(":parallel_ioport_") != std::string_view::npos) {
        *format = capture_format::qemu_trace;
        return true;
    }
    // Text of no other kind: samples as comma-separated values. (A partial last character
    // of the peek does not matter: only control bytes make it binary.)
    if (is_text(head)) {
        *format = capture_format::csv;
        return true;
    }
    return false;
}

} // namespace

bool format_detect(capture_input* input, capture_format* format, std::string* error) {
    const std::string& path = input->name;
    char buffer[peek_size];
    size_t got = std::fread(buffer, 1, sizeof buffer, input->file);
    bool failed = std::ferror(input->file) != 0;
    capture_input_rewind(input, false);
    if (failed) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string_view head(buffer, got);
    if (head.empty()) {
        *error = path + ": empty file";
        return false;
    }
    if (format_of_content(head, format))
        return true;
    *error = path +
             ": cannot tell the format from the content; give --format (vcd, sr, csv, binary "
             "with --samplerate, access-log, qemu-trace, or one of libsigrok's input formats)";
    return false;
}

bool format_by_name(const std::string& name, capture_format* format) {
    for (const format_name& entry : names) {
        if (name == entry.name) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}
