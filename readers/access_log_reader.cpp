/*
 * Turns the text of an access log into events on a port trace. access_log_read hands take_access
 * to port_trace_read as the handler for a line; lines starting with '#' go on to take_port_line,
 * the rest to parse_access, and what they yield goes into the port_trace passed along. A malformed
 * line gives a message and false.
 */
#include "access_log_reader.h"

#include "numbers.h"
#include "port_trace.h"
#include "quoted.h"
#include "text_lines.h"

#include <cstdint>
#include <string_view>

namespace {

// Cuts at the first two spaces: "out 0x0378 0x0005" splits at 3, then its rest at 6, and all that
// follows is the value. The outputs may be partly written when this returns false, so use them
// only after true.
bool parse_access(std::string_view line, bool* write, uint16_t* address, uint16_t* value) {
    size_t first = line.find(' ');
    if (first == std::string_view::npos)
        return false;
    std::string_view direction = line.substr(0, first);
    if (direction != "out" && direction != "in")
        return false;
    std::string_view rest = line.substr(first + 1);
    size_t second = rest.find(' ');
    if (second == std::string_view::npos)
        return false;
    *write = direction == "out";
    return parse_hex16(rest.substr(0, second), address) &&
           parse_hex16(rest.substr(second + 1), value);
}

// "# base 0xd010" or "# control 0x002c"; any other line starting with '#' is a comment.
bool take_port_line(const text_lines* lines, std::string_view line, port_trace* trace,
                    std::string* error) {
    // Each start ends in a space, so "# baseline" stays a plain comment.
    const struct {
        std::string_view start;
        const char* example;
        bool base;
    } kinds[] = {{"# base ", "# base 0xd010", true}, {"# control ", "# control 0x002c", false}};
    for (const auto& kind : kinds) {
        if (!line.starts_with(kind.start))
            continue;
        uint16_t value = 0;
        bool read = parse_hex16(line.substr(kind.start.size()), &value);
        // A base that parses but is not allowed, such as 0x0102 (no multiple of 4), fails both
        // conditions and ends in the error.
        if (read && kind.base && port_base_allowed(value))
            port_trace_move(trace, value);
        else if (read && !kind.base)
            port_trace_control(trace, value);
        else
            *error = text_lines_fault(
                lines, std::string("expected \"") + kind.example + "\"" +
                           (kind.base ? std::string(" (") + port_base_form + ")" : "") + ", not " +
                           quoted(line, 60));
        // Success is read off the message, so *error must be empty on entry.
        return error->empty();
    }
    return true;
}

bool take_access(const text_lines* lines, std::string_view line, port_trace* trace,
                 std::string* error) {
    if (line.starts_with('#'))
        return take_port_line(lines, line, trace, error);
    bool write = false;
    uint16_t address = 0;
    uint16_t value = 0;
    if (!parse_access(line, &write, &address, &value)) {
        *error = text_lines_fault(lines, "expected an access such as \"out 0x0378 0x0005\" "
                                         "or \"in 0x0379 0x007f\", not " +
                                             quoted(line, 60));
        return false;
    }
    port_trace_access(trace, write, address, value);
    return true;
}

} // namespace

bool access_log_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error,
                     uint16_t base) {
    return port_trace_read(file, path, take_access, sink, error, base);
}
