#include "port_trace.h"

#include "portmap/port_map.h"
#include "text_lines.h"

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

} // namespace

bool port_trace_begin(port_trace* trace, capture_sink* sink, uint16_t base) {
    *trace = {};
    trace->sink = sink;
    trace->base = base;
    return sink->begin(header_of_port(), &trace->wanted);
}

void port_trace_access(port_trace* trace, bool write, uint16_t address, uint16_t value) {
    port_place place = port_place_of(address, trace->base);
    if (place.port == no_port) {
        ++trace->ignored;
        return;
    }
    if (!write || !is_chip_data_register(place))
        return;
    ++trace->writes;
    uint8_t lines = static_cast<uint8_t>(bit_of(value, trace->wanted.di, chip_line_di) |
                                         bit_of(value, trace->wanted.cl, chip_line_cl) |
                                         bit_of(value, trace->wanted.ce, chip_line_ce));
    if (trace->writes == 1 || lines != trace->lines)
        trace->sink->change(trace->writes, lines);
    trace->lines = lines;
}

void port_trace_end(const port_trace* trace) {
    trace->sink->end(trace->writes, trace->ignored);
}

bool port_trace_read(std::FILE* file, const char* path,
                     bool (*take_line)(const text_lines* lines, std::string_view line,
                                       port_trace* trace, std::string* error),
                     capture_sink* sink, std::string* error, uint16_t base) {
    text_lines lines;
    text_lines_start(&lines, file, path);
    port_trace trace;
    if (!port_trace_begin(&trace, sink, base)) {
        text_lines_close(&lines);
        return true;
    }
    bool ok = true;
    std::string_view line;
    while (ok && text_lines_next(&lines, &line, error))
        ok = take_line(&lines, line, &trace, error);
    if (!error->empty())
        ok = false;
    port_trace_end(&trace);
    text_lines_close(&lines);
    return ok;
}
