/*
 * Turns lines of a trace into register accesses for port_trace, which holds the state and feeds
 * the sink. port_trace_read runs the loop and calls take_event for each line. There event_of skips
 * a time stamp prefix and splits off the event's name, names other than the two port events are
 * passed over, and parse_access reads the offset and value. A line without a proper name, or a
 * port event with a malformed tail, stops the reading with a message.
 */
#include "qemu_trace_reader.h"

#include "numbers.h"
#include "port_trace.h"
#include "quoted.h"
#include "text_lines.h"

#include <cstdint>
#include <string_view>

namespace {

// qemu's parallel port answers at eight offsets from its base.
constexpr uint16_t port_span = 8;

bool is_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The event's name and what follows it. False when the line has no event name.
bool event_of(std::string_view line, std::string_view* event, std::string_view* rest) {
    size_t start = qemu_trace_event_start(line);
    if (start == std::string_view::npos)
        return false;
    line = line.substr(start);
    // Without a space find gives npos, and substr then takes the whole line as the name.
    size_t space = line.find(' ');
    *event = line.substr(0, space);
    *rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (event->empty())
        return false;
    for (char c : *event)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9')))
            return false;
    return true;
}

// "write [SW] addr 0x00 val 0xaa" (or "read [...] ...").
bool parse_access(std::string_view rest, std::string_view direction, uint16_t* offset,
                  uint16_t* value) {
    if (rest.substr(0, direction.size() + 2) != std::string(direction) + " [")
        return false;
    // What stands between the brackets is not checked. The 7 skipped below is the length of "]
    // addr ", so `rest` then begins at the address's "0x".
    size_t close = rest.find("] addr ");
    if (close == std::string_view::npos)
        return false;
    rest = rest.substr(close + 7);
    size_t space = rest.find(' ');
    if (space == std::string_view::npos || rest.substr(space, 5) != " val ")
        return false;
    // An offset of 0x07 is the last one accepted; 0x08 makes the line a fault.
    return parse_hex16(rest.substr(0, space), offset) &&
           parse_hex16(rest.substr(space + 5), value) && *offset < port_span;
}

bool take_event(const text_lines* lines, std::string_view line, port_trace* trace,
                std::string* error) {
    std::string_view event;
    std::string_view rest;
    if (!event_of(line, &event, &rest)) {
        *error = text_lines_fault(lines, "expected a trace event such as "
                                         "\"parallel_ioport_write write [SW] addr 0x00 val "
                                         "0x05\", not " +
                                             quoted(line, 60));
        return false;
    }
    bool write = event == "parallel_ioport_write";
    // Other events are no fault, as a trace may hold more than the port's; true keeps the loop
    // going.
    if (!write && event != "parallel_ioport_read")
        return true;
    uint16_t offset = 0;
    uint16_t value = 0;
    if (!parse_access(rest, write ? "write" : "read", &offset, &value)) {
        *error = text_lines_fault(lines, "expected \"" + std::string(write ? "write" : "read") +
                                             " [..] addr 0x.. val 0x..\" after " +
                                             std::string(event) + ", not " + quoted(rest, 60));
        return false;
    }
    // The base is added because port_trace_access takes full addresses: offset 2 with base 0x378
    // is 0x37a.
    port_trace_access(trace, write, static_cast<uint16_t>(trace->base + offset), value);
    return true;
}

} // namespace

bool qemu_trace_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error,
                     uint16_t base) {
    return port_trace_read(file, path, take_event, sink, error, base);
}

size_t qemu_trace_event_start(std::string_view line) {
    size_t at = line.find('@');
    size_t colon = line.find(':');
    // A prefix has its '@' before its ':' and both before the first space. Otherwise these
    // characters belong to the event's own text, and the name starts at 0.
    if (at == std::string_view::npos || colon == std::string_view::npos || at > colon ||
        colon > line.find(' '))
        return 0;
    std::string_view pid = line.substr(0, at);
    std::string_view stamp = line.substr(at + 1, colon - at - 1);
    size_t dot = stamp.find('.');
    if (!is_digits(pid) || dot == std::string_view::npos || !is_digits(stamp.substr(0, dot)) ||
        !is_digits(stamp.substr(dot + 1)))
        return std::string_view::npos;
    return colon + 1;
}
