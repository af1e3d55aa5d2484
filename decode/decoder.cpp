#include "decoder.h"

#include "access_log_reader.h"
#include "capture.h"
#include "chipmodel/model.h"
#include "json_output.h"
#include "live_capture.h"
#include "qemu_trace_reader.h"
#include "sigrok_reader.h"
#include "timing.h"
#include "vcd_reader.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

const char program[] = "lc75824-decode";

struct run_state {
    const decode_options* options;
    std::string input; // for messages
    bool begun;
    bool refused;
    capture_header header;
    uint8_t inverted;
    bool fed;
    bool ended;
    uint64_t last_number;
    uint8_t last_lines; // after inversion
    uint64_t end_position;
    uint64_t ignored;
};

run_state run;

using wide = unsigned __int128;

uint64_t time_ns_of(uint64_t position) {
    if (run.header.period_num == 0)
        return 0;
    return static_cast<uint64_t>(wide{position} * run.header.period_num * 1000000000u /
                                 run.header.period_den);
}

void put_breaches(uint32_t transfer, const std::vector<timing_breach>& breaches) {
    if (breaches.empty())
        return;
    if (transfer == 0)
        std::fputs("no transfer, timing:", stdout);
    else
        std::printf("transfer %u, timing:", static_cast<unsigned>(transfer));
    const char* separator = " ";
    for (const timing_breach& breach : breaches) {
        std::printf("%s%s %s ns (min %" PRId64 " ns)", separator, timing_name_text(breach.name),
                    timing_ns(breach.positions).c_str(), run.options->min_ns[breach.name]);
        if (breach.count == 1)
            std::printf(" at %" PRIu64, breach.first_at);
        else
            std::printf(", %" PRIu64 " times from %" PRIu64, breach.count, breach.first_at);
        separator = ", ";
    }
    std::fputc('\n', stdout);
}

void feed(uint64_t position, uint8_t lines) {
    timing_lines(position, lines);
    run.fed = true;
    run.last_number = position;
    run.last_lines = lines;
    if (!chip_model_feed({time_ns_of(position), position, lines}))
        return;
    const chip_transfer& transfer = chip_last_transfer();
    std::vector<timing_breach> breaches = timing_take_ended();
    if (!json_on() || run.options->json != "-")
        put_breaches(transfer.number, breaches);
    json_transfer(transfer, timing_timed(), breaches);
}

std::string rate_text(uint64_t hz) {
    static const struct {
        uint64_t scale;
        const char* unit;
    } units[] = {{1000000000, "GHz"}, {1000000, "MHz"}, {1000, "kHz"}};
    for (const auto& unit : units)
        if (hz >= unit.scale && hz % unit.scale == 0)
            return std::to_string(hz / unit.scale) + " " + unit.unit;
    return std::to_string(hz) + " Hz";
}

// "1098000 samples at 1 GHz", "1097 writes", "time stamps up to 1098000 (1 ns each)".
std::string extent_text() {
    const capture_header& h = run.header;
    switch (h.unit) {
    case capture_unit::samples:
        if (h.period_num == 1)
            return std::to_string(run.end_position) + " samples at " + rate_text(h.period_den);
        return std::to_string(run.end_position) + " samples, no sample rate";
    case capture_unit::writes: return std::to_string(run.end_position) + " writes";
    case capture_unit::time:
        if (h.period_num == 0)
            return "time stamps up to " + std::to_string(run.end_position) + ", no time scale";
        return "time stamps up to " + std::to_string(run.end_position) + " (" + timing_ns(1) +
               " ns each)";
    }
    return "";
}

void put_summary() {
    const chip_memory& memory = chip_state();
    uint64_t anomalies = 0;
    for (uint32_t count : memory.anomaly_count)
        anomalies += count;
    std::fprintf(stderr, "%s: %s: %s: %u transfers, %u latched, ", program, run.input.c_str(),
                 extent_text().c_str(), static_cast<unsigned>(memory.transfers),
                 static_cast<unsigned>(memory.latches));
    if (anomalies == 0) {
        std::fputs("no anomalies", stderr);
    } else {
        std::fprintf(stderr, "anomalies:");
        const char* separator = " ";
        for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
            if (memory.anomaly_count[kind] != 0) {
                std::fprintf(stderr, "%s%s (%u)", separator, chip_anomaly_text(kind),
                             static_cast<unsigned>(memory.anomaly_count[kind]));
                separator = ", ";
            }
        }
    }
    if (timing_breaches() != 0)
        std::fprintf(stderr, "; timing below the limits: %" PRIu64, timing_breaches());
    std::fputc('\n', stderr);
    if (!timing_timed())
        return;
    std::fprintf(stderr, "%s: narrowest timing (resolution %s ns):", program, timing_ns(1).c_str());
    const char* separator = " ";
    for (int name = 0; name < timing_names; ++name) {
        const timing_figure& figure = timing_narrowest(name);
        std::fprintf(stderr, "%s%s ", separator, timing_name_text(name));
        if (figure.seen)
            std::fprintf(stderr, "%s ns (transfer %u, at %" PRIu64 ")",
                         timing_ns(figure.positions).c_str(),
                         static_cast<unsigned>(figure.transfer), figure.at);
        else
            std::fputs("-", stderr);
        separator = ", ";
    }
    std::fputc('\n', stderr);
}

bool read_input(const decode_options& options, std::string* error) {
    capture_format format = options.format;
    if (!options.format_given && !format_detect(options.input.c_str(), &format, error))
        return false;
    std::vector<sigrok_option> sigrok_options = options.format_options;
    const char* path = options.input.c_str();
    bool takes_rate = format == capture_format::csv || format == capture_format::binary ||
                      format == capture_format::sigrok;
    if (options.samplerate != 0 && !takes_rate) {
        *error = "--samplerate is for csv, binary and other libsigrok formats, and live "
                 "capture; " +
                 options.input + " has its own time base";
        return false;
    }
    if (options.samplerate != 0) {
        bool given = false;
        for (const sigrok_option& option : sigrok_options)
            given = given || option.key == "samplerate";
        if (!given)
            sigrok_options.push_back({"samplerate", std::to_string(options.samplerate)});
    }
    switch (format) {
    case capture_format::vcd: return vcd_read(path, error);
    case capture_format::sr: return sigrok_session_read(path, error);
    case capture_format::access_log: return access_log_read(path, error);
    case capture_format::qemu_trace: return qemu_trace_read(path, error);
    case capture_format::csv: return sigrok_input_read(path, "csv", sigrok_options, error);
    case capture_format::binary: return sigrok_input_read(path, "binary", sigrok_options, error);
    case capture_format::sigrok:
        return sigrok_input_read(path, options.sigrok_format, sigrok_options, error);
    }
    return false;
}

bool open_outputs(const decode_options& options, std::string* error) {
    if (!options.json.empty() && !json_open(options.json, error))
        return false;
    if (!options.svg_panel.empty() || !options.text_panel.empty())
        return chip_model_open_panels("--svg", options.svg_panel.c_str(), "--text",
                                      options.text_panel.c_str());
    return true;
}

} // namespace

bool capture_begin(const capture_header& header, capture_lines* lines) {
    run.header = header;
    run.begun = true;
    std::string error;
    if (!channel_map_resolve(run.options->map, header, lines, &run.inverted, &error)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, run.input.c_str(), error.c_str());
        run.refused = true;
        return false;
    }
    timing_begin(header.period_num, header.period_den, run.options->min_ns);
    // The log starts with the capture: input that cannot be followed gets no summary.
    if (run.options->json != "-")
        chip_model_use_transfer_log("standard output", stdout, "standard output");
    return true;
}

void capture_change(uint64_t position, uint8_t lines) {
    feed(position, lines ^ run.inverted);
}

void capture_end(uint64_t position, uint64_t ignored_accesses) {
    // Samples end one past the last sample's number, where the capture's time ends.
    uint64_t end = run.header.unit == capture_unit::samples ? position + 1 : position;
    run.end_position = end;
    run.ignored = ignored_accesses;
    run.ended = true;
    // An unchanged state, so that the log's summary ends where the capture does.
    if (run.fed && end > run.last_number)
        chip_model_feed({time_ns_of(end), end, run.last_lines});
}

int decoder_run(const decode_options& options) {
    run = {};
    run.options = &options;
    run.input = options.driver.empty() ? options.input : "driver " + options.driver;
    chip_model_begin(program);
    std::string error;
    if (!open_outputs(options, &error)) {
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        chip_model_finish({0, 0});
        json_close(&error);
        return 2;
    }
    bool read =
        options.driver.empty() ? read_input(options, &error) : live_capture(options, &error);
    bool followed = run.begun && !run.refused;
    if (followed) {
        std::vector<timing_breach> pending = timing_take_pending();
        uint32_t open_transfer = (run.last_lines & capture_ce) != 0 ? chip_state().transfers : 0;
        if (options.json != "-")
            put_breaches(open_transfer, pending);
        if (chip_model_finish({time_ns_of(run.end_position) + 1, run.ignored}))
            json_transfer(chip_last_transfer(), timing_timed(), pending);
    } else {
        chip_model_finish({0, 0});
    }
    std::string json_error;
    bool json_written = json_close(&json_error);
    if (!json_written)
        std::fprintf(stderr, "%s: %s\n", program, json_error.c_str());
    std::fflush(stdout);
    bool written = json_written && std::ferror(stdout) == 0;
    // Said once: by the chip model when the log was its output, by the JSON output when that was.
    bool said = (followed && options.json != "-") || !json_written;
    if (!written && !said)
        std::fprintf(stderr, "%s: cannot write standard output\n", program);
    if (followed)
        put_summary();
    if (!read) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 2;
    }
    if (!followed || !written)
        return 2;
    const chip_memory& memory = chip_state();
    uint64_t anomalies = timing_breaches();
    for (uint32_t count : memory.anomaly_count)
        anomalies += count;
    return anomalies == 0 ? 0 : 1;
}
