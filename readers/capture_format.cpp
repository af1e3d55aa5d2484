/*
 * Decides which reader a capture goes to, from one table with a row for each format. format_detect
 * peeks at the start of the input, lets the rows' match functions judge it and rewinds;
 * format_by_name picks a row by its name instead. The row's read function then adapts the common
 * call to the reader behind it. The lists of formats used in messages are built from the same
 * rows, so a new row shows up in them without further edits.
 */
#include "capture_format.h"

#include "access_log_reader.h"
#include "csv_reader.h"
#include "qemu_trace_reader.h"
#include "sigrok_reader.h"
#include "vcd_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Detection judges by these first bytes alone; a sign of a format that comes later in the file is
// not seen.
constexpr size_t peek_size = 4096;
// The lower value is the surer one, with 0 kept for no match, so 0 has to be ruled out before two
// results are compared.
constexpr int certain = 1;
constexpr int guess = 2;

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The first line that is not blank.
std::string_view first_line(std::string_view head) {
    // Skips indentation as well as blank lines. When the text is all blank, the line is taken from
    // position 0 and holds no more than blanks.
    size_t first = head.find_first_not_of(" \t\r\n");
    std::string_view line = head.substr(first == std::string_view::npos ? 0 : first);
    return line.substr(0, line.find('\n'));
}

int match_vcd(std::string_view head) {
    size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '$' ? certain : 0;
}

int match_sr(std::string_view head) {
    // The signature that opens a ZIP file's first entry, so any ZIP archive with entries passes as
    // a session here.
    return starts_with(head, "PK\x03\x04") ? certain : 0;
}

// An access after the comments, or the first line of a run at a port other than the standard
// one.
int match_access_log(std::string_view head) {
    std::string_view line = first_line(head);
    // Each line is a view into head, so its distance from head.data() tells where to go on. With
    // "# note" at offset 0 and size 6, the search resumes at 6, on the newline, which first_line
    // skips.
    while (starts_with(line, "#") && !starts_with(line, "# base 0x") &&
           !starts_with(line, "# control 0x") && line.size() < head.size())
        line =
            first_line(head.substr(static_cast<size_t>(line.data() - head.data()) + line.size()));
    return starts_with(line, "out 0x") || starts_with(line, "in 0x") ||
                   starts_with(line, "# base 0x") || starts_with(line, "# control 0x")
               ? certain
               : 0;
}

// A trace may begin with other events than the port's.
int match_qemu_trace(std::string_view head) {
    std::string_view line = first_line(head);
    size_t event = qemu_trace_event_start(line);
    // The event may open the first line after whatever qemu_trace_event_start steps over, or come
    // further on in the peek, directly after a newline or a colon.
    bool port =
        (event != std::string_view::npos && starts_with(line.substr(event), "parallel_ioport_")) ||
        head.find("\nparallel_ioport_") != std::string_view::npos ||
        head.find(":parallel_ioport_") != std::string_view::npos;
    return port ? certain : 0;
}

// Text of no other kind: samples as comma-separated values. (A partial last character of the
// peek does not matter: only control bytes make it binary.)
int match_csv(std::string_view head) {
    for (char c : head) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // so accented text would count as binary.
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 0 || (u < 0x20 && c != '\n' && c != '\r' && c != '\t'))
            return 0;
    }
    return guess;
}

// Our own readers read the stream once, to its end.
bool read_vcd(capture_input* input, const format_request&, capture_sink* sink, std::string* error) {
    capture_input_rewind(input, true);
    return vcd_read(input->file, input->name.c_str(), sink, error);
}

bool read_access_log(capture_input* input, const format_request& request, capture_sink* sink,
                     std::string* error) {
    capture_input_rewind(input, true);
    return access_log_read(input->file, input->name.c_str(), sink, error, request.port_base);
}

bool read_qemu_trace(capture_input* input, const format_request& request, capture_sink* sink,
                     std::string* error) {
    capture_input_rewind(input, true);
    return qemu_trace_read(input->file, input->name.c_str(), sink, error, request.port_base);
}

// CSV through our own reader, unless the user gives libsigrok's CSV options for columns.
bool read_csv(capture_input* input, const format_request& request, capture_sink* sink,
              std::string* error) {
    // The fallback passes request.sigrok_name on, so it must be filled in whenever the options go
    // past our own reader.
    if (csv_reader_takes(request.options))
        return csv_read(input, request.options, sink, error);
    return sigrok_input_read(input, request.sigrok_name, request.options, sink, error);
}

bool read_session(capture_input* input, const format_request&, capture_sink* sink,
                  std::string* error) {
    return sigrok_session_input_read(input, sink, error);
}

// Serves both the binary row and the row of libsigrok's other formats; request.sigrok_name alone
// tells them apart.
bool read_sigrok(capture_input* input, const format_request& request, capture_sink* sink,
                 std::string* error) {
    return sigrok_input_read(input, request.sigrok_name, request.options, sink, error);
}

// Filled by position, in the order of capture_format_info's fields. The row without a name must
// stay last: format_info falls back to the last row, and detect_hint ends its sentence with the
// nameless one.
const capture_format_info table[] = {
    {capture_format::vcd, "vcd", nullptr, match_vcd, false, false, false, read_vcd, false},
    {capture_format::sr, "sr", "sigrok session", match_sr, false, false, false, read_session, true},
    {capture_format::csv, "csv", nullptr, match_csv, true, false, false, read_csv, false},
    {capture_format::binary, "binary", nullptr, nullptr, true, true, false, read_sigrok, true},
    {capture_format::access_log, "access-log", "the virtual chip's", match_access_log, false, false,
     true, read_access_log, false},
    {capture_format::qemu_trace, "qemu-trace", "-trace parallel_ioport_write", match_qemu_trace,
     false, false, true, read_qemu_trace, false},
    {capture_format::sigrok, nullptr, "libsigrok's input formats", nullptr, true, false, false,
     read_sigrok, true},
};

// The format a file that begins with `head` (not empty) is surest to be; null when none fits.
const capture_format_info* format_of_content(std::string_view head) {
    const capture_format_info* best = nullptr;
    int best_match = 0;
    for (const capture_format_info& info : table) {
        int match = info.match != nullptr ? info.match(head) : 0;
        // Strictly less keeps the earlier row among equals. An access log is first taken as csv
        // with 2, then its own row's 1 replaces that; plain samples stay with csv.
        if (match != 0 && (best == nullptr || match < best_match)) {
            best = &info;
            best_match = match;
        }
    }
    return best;
}

// "vcd, sr, csv, binary with --samplerate, access-log, qemu-trace, or one of libsigrok's input
// formats"
std::string detect_hint() {
    std::string text;
    for (const capture_format_info& info : table) {
        if (info.id != nullptr)
            text += std::string(info.id) + (info.needs_rate ? " with --samplerate" : "") + ", ";
        else
            text += std::string("or one of ") + info.description;
    }
    return text;
}

} // namespace

std::span<const capture_format_info> capture_formats() {
    return table;
}

// A value with no row gets the last one, so the reference returned is always valid.
const capture_format_info& format_info(capture_format format) {
    for (const capture_format_info& info : table)
        if (info.format == format)
            return info;
    return table[std::size(table) - 1];
}

bool format_detect(capture_input* input, capture_format* format, std::string* error) {
    const std::string& path = input->name;
    char buffer[peek_size];
    size_t got = std::fread(buffer, 1, sizeof buffer, input->file);
    // Read before the rewind, which may clear the stream's error flag.
    bool failed = std::ferror(input->file) != 0;
    // Done ahead of every return, so the input is back at its start whatever the outcome.
    capture_input_rewind(input, false);
    if (failed) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string_view head(buffer, got);
    // An empty head would pass as csv, since match_csv would find no byte to refuse.
    if (head.empty()) {
        *error = path + ": empty file";
        return false;
    }
    if (const capture_format_info* info = format_of_content(head)) {
        *format = info->format;
        return true;
    }
    *error =
        path + ": cannot tell the format from the content; give --format (" + detect_hint() + ")";
    return false;
}

bool format_by_name(const std::string& name, capture_format* format) {
    for (const capture_format_info& info : table) {
        // The null test comes first because comparing a string with a null pointer is undefined.
        // *format is left alone when no name fits.
        if (info.id != nullptr && name == info.id) {
            *format = info.format;
            return true;
        }
    }
    return false;
}

std::string format_rate_list() {
    std::string named;
    for (const capture_format_info& info : table)
        if (info.sigrok && info.id != nullptr)
            named += (named.empty() ? "" : ", ") + std::string(info.id);
    return named + " and other libsigrok formats";
}

// Holds each name back until the next one turns up, so that the final one can be joined with
// "and". After access-log and qemu-trace, named is "access-log" and last is "qemu-trace".
std::string format_port_trace_list() {
    std::string named;
    const char* last = nullptr;
    for (const capture_format_info& info : table) {
        if (!info.port_trace)
            continue;
        if (last != nullptr)
            named += (named.empty() ? "" : ", ") + std::string(last);
        last = info.id;
    }
    if (last == nullptr)
        return named;
    return named.empty() ? last : named + " and " + last;
}

// LC_SIGROK must be defined as a value in every build, since it is used in an expression. The csv
// row counts as built even without libsigrok, because our own reader takes it.
bool format_built(const capture_format_info& info) {
    return !info.libsigrok || LC_SIGROK;
}

std::string format_built_list() {
    // Collected first, because the separator depends on which name is the last. Without libsigrok
    // the result is "vcd, csv, access-log and qemu-trace".
    std::vector<std::string> names;
    for (const capture_format_info& info : table)
        if (info.id != nullptr && format_built(info))
            names.push_back(info.id);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string format_absent(const std::string& input, const std::string& name) {
    return input + ": format " + name +
           " is read through libsigrok, which this build of lc75824-decode lacks (it reads " +
           format_built_list() + "): decode it with the Linux build";
}
