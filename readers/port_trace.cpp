/*
 * Replays register accesses as changes of the chip's three lines. A trace is begun, given its
 * accesses in order and ended; port_trace_read does this for a file, with take_line turning each
 * line into an access. The port_trace carries the state between calls: the base and control in
 * force, the count of writes that serves as position, and the lines last driven. Writes to other
 * addresses are kept aside until the first data write, so that a trace without one can be refused
 * with a suggestion.
 */
#include "port_trace.h"

#include "portmap/port_map.h"
#include "text_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

capture_header header_of_port() {
    capture_header header;
    for (char bit = '0'; bit < '8'; ++bit)
        header.channels.push_back(std::string{'D', bit});
    header.unit = capture_unit::writes;
    header.period_num = 0;
    header.period_den = 1;
    header.wired = true;
    header.wiring = {chip_ce_data_bit, chip_cl_data_bit, chip_di_data_bit};
    return header;
}

uint8_t bit_of(uint16_t value, uint32_t channel, uint8_t line) {
    return ((value >> channel) & 1) != 0 ? line : 0;
}

std::string hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

// The addresses most written first, the lower first among equals.
std::vector<std::pair<uint16_t, uint64_t>> by_writes(const std::map<uint16_t, uint64_t>& counts) {
    std::vector<std::pair<uint16_t, uint64_t>> sorted(counts.begin(), counts.end());
    // The map hands the entries over by rising address, and a stable sort keeps that order among
    // equal counts.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

// The addresses a refused trace names; the rest are summed.
constexpr size_t addresses_named = 4;

} // namespace

bool port_trace_begin(port_trace* trace, capture_sink* sink, uint16_t base) {
    *trace = {};
    trace->sink = sink;
    trace->base = base;
    // The data bits received in `wanted` are the ones port_trace_access picks out of each value
    // written.
    return sink->begin(header_of_port(), &trace->wanted);
}

void port_trace_move(port_trace* trace, uint16_t base) {
    trace->base = base;
}

void port_trace_control(port_trace* trace, uint16_t control) {
    trace->control = control;
}

void port_trace_access(port_trace* trace, bool write, uint16_t address, uint16_t value) {
    // Placed by the base in force now, so port_trace_move affects only the accesses after it.
    port_place place = port_place_of(address, trace->base);
    if (place.port == no_port)
        ++trace->tally.ignored_accesses;
    if (!write)
        return;
    if (!is_chip_data_register(place)) {
        if (place.port == first_port && place.offset == control_register)
            trace->control = value;
        // Once the data register has been written the trace can no longer be refused, so the map
        // need not grow further.
        if (trace->writes == 0)
            ++trace->elsewhere[address];
        return;
    }
    // Counted before the control bit is looked at: a write that is not driven takes up a position
    // too.
    ++trace->writes;
    if ((trace->control & control_lines_reversed) != 0) {
        ++trace->tally.undriven_writes;
        return;
    }
    uint8_t lines = static_cast<uint8_t>(bit_of(value, trace->wanted.di, chip_line_di) |
                                         bit_of(value, trace->wanted.cl, chip_line_cl) |
                                         bit_of(value, trace->wanted.ce, chip_line_ce));
    // The first driven write is reported even if its lines are all 0, which would otherwise equal
    // the initial `lines` and go unseen.
    if (trace->driven == 0 || lines != trace->lines)
        trace->sink->change(trace->writes, lines);
    trace->driven = trace->writes;
    trace->lines = lines;
}

void port_trace_end(const port_trace* trace) {
    // The end is the last driven write, not the last write: with ten writes, the last two
    // undriven, the capture ends at 8.
    trace->sink->end(trace->driven, trace->tally);
}

bool port_trace_reached_chip(const port_trace& trace, std::string* error) {
    // One data write is enough, driven or not, and a trace that wrote nothing passes as well.
    if (trace.writes != 0 || trace.elsewhere.empty())
        return true;
    std::vector<std::pair<uint16_t, uint64_t>> sorted = by_writes(trace.elsewhere);
    std::string text;
    uint64_t rest = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i >= addresses_named) {
            rest += sorted[i].second;
            continue;
        }
        text += (i == 0 ? "" : ", ") + std::to_string(sorted[i].second) +
                (i == 0 ? (sorted[i].second == 1 ? " write to " : " writes to ") : " to ") +
                hex(sorted[i].first);
    }
    if (rest != 0)
        text += ", " + std::to_string(rest) + " to " +
                std::to_string(sorted.size() - addresses_named) + " other addresses";
    text += ", none to " + hex(trace.base) + ": give --port-base ";
    // The order is still by count, so the suggestion is the most written address that can be a
    // base, not simply the most written one.
    auto base = std::find_if(sorted.begin(), sorted.end(),
                             [](const auto& entry) { return port_base_allowed(entry.first); });
    text += base != sorted.end() ? hex(base->first) : "BASE, the card's base";
    *error = text;
    return false;
}

bool port_trace_read(std::FILE* file, const char* path,
                     bool (*take_line)(const text_lines* lines, std::string_view line,
                                       port_trace* trace, std::string* error),
                     capture_sink* sink, std::string* error, uint16_t base) {
    text_lines lines;
    text_lines_start(&lines, file, path);
    port_trace trace;
    // A sink that declines the capture is no fault of the file: no line is read and the result is
    // true.
    if (!port_trace_begin(&trace, sink, base)) {
        text_lines_close(&lines);
        return true;
    }
    bool ok = true;
    std::string_view line;
    while (ok && text_lines_next(&lines, &line, error))
        ok = take_line(&lines, line, &trace, error);
    // text_lines_next also stops the loop when reading fails, and only the message tells that from
    // the end of the file. `error` is therefore expected empty on entry.
    if (!error->empty())
        ok = false;
    port_trace_end(&trace);
    text_lines_close(&lines);
    // Asked only of a trace read without fault, so that a refusal does not replace an earlier
    // message.
    if (ok && !port_trace_reached_chip(trace, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return ok;
}
