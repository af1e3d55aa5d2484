#include "decoder.h"

#include "capture.h"
#include "chipmodel/model.h"
#include "chipmodel/transfer_log.h"
#include "expect.h"
#include "json_output.h"
#include "line_activity.h"
#include "line_survey.h"
#include "live_capture.h"
#include "log_positions.h"
#include "outputs/output_file.h"
#include "readers/capture_format.h"
#include "readers/capture_input.h"
#include "readers/wide.h"
#include "simultaneous.h"
#include "survey_text.h"
#include "timing.h"
#include "wiring_check.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char program[] = "lc75824-decode";

// A live capture's panels are rewritten at most this often, while a latch left them stale.
constexpr std::chrono::milliseconds panel_interval{250};

// One decode: the sink the capture's reader feeds, with its chip model, what it has seen of the
// capture, the timing measured on it and the JSON records.
class capture_decoder final : public capture_sink {
  public:
    explicit capture_decoder(const decode_options& options)
        : options_(options), log_on_stdout_(options.json != "-"), live_(!options.driver.empty()),
          input_(options.driver.empty() ? options.input : "driver " + options.driver) {}
    ~capture_decoder() { capture_input_close(&file_); }
    capture_decoder(const capture_decoder&) = delete;
    capture_decoder& operator=(const capture_decoder&) = delete;

    int run();

    bool begin(const capture_header& header, capture_lines* lines) override;
    capture_next next(capture_lines* lines) override;
    void channel_change(uint64_t position, uint32_t channel, bool level) override;
    void change(uint64_t position, uint8_t lines) override;
    void end(uint64_t position, const port_tally& port) override;
    void delivered() override;

  private:
    bool finds_lines(const capture_header& header) const;
    void begin_decode();
    bool take_survey();
    void end_survey(bool read);
    void check_wiring();
    void begin_times();
    [[gnu::noinline]] void transfer_ended();
    void refresh_panels();
    uint64_t time_ns_of(uint64_t position) const;
    bool feed(uint64_t position, uint8_t lines);
    uint64_t logged(uint64_t position) const;
    bool timeable(uint64_t position) const;
    void put_breaches(uint32_t transfer, const std::vector<timing_breach>& breaches) const;
    std::string extent_text() const;
    void put_summary() const;
    void compare(const chip_transfer& transfer);
    bool read_input(std::string* error);
    bool read_live(std::string* error);
    bool open_input(std::string* error);
    bool open_outputs();
    bool read_expected(std::string* error);
    bool prepare();
    bool close_outputs(bool followed);
    void put_report(bool read, bool followed, const std::string& error) const;
    void finish();
    int status(bool read, bool written) const;

    const decode_options& options_;
    // The transfer log and the breaches go to standard output, unless the JSON records do.
    const bool log_on_stdout_;
    // A live capture: its panels are written while it runs, not only at the end.
    const bool live_;
    std::chrono::steady_clock::time_point panels_written_ = {};
    chip_model model_ = {};
    std::string input_; // for messages
    capture_input file_ = {};
    bool begun_ = false;
    bool refused_ = false;
    capture_header header_ = {};
    log_positions positions_ = {transfer_log_writes, 1};
    capture_lines lines_ = {};
    uint8_t inverted_ = 0;
    // The lines being found: every channel's changes over the capture's start, replayed as the
    // three lines' once they are.
    bool surveying_ = false;
    bool surveyed_ = false;
    line_survey survey_ = {};
    // The capture's end, when it came while surveying: taken once the reader is done.
    bool ended_surveying_ = false;
    uint64_t survey_end_ = 0;
    port_tally survey_tally_ = {};
    // Transfers latched without anomaly: none among several may be a matter of wiring.
    uint32_t clean_ = 0;
    // How the capture was read, to survey it again (check_wiring).
    const capture_format_info* format_ = nullptr;
    format_request request_ = {};
    std::string wiring_hint_; // said after the summary
    line_activity activity_ = {};
    bool fed_ = false;
    uint64_t last_number_ = 0;
    uint8_t last_lines_ = 0; // after inversion, unknown flags included
    uint64_t end_position_ = 0;
    // A position too far from the start to be timed in nanoseconds: the decode stops before it.
    bool beyond_ = false;
    uint64_t beyond_at_ = 0;
    // Positions to ns without a 128-bit division per change: a whole number of ns per position
    // (ns_times_), or of positions per ns (ns_divisor_), else the general fraction; and the last
    // position that can be timed.
    uint64_t ns_times_ = 0;
    uint64_t ns_divisor_ = 0;
    uint64_t last_timeable_ = UINT64_MAX;
    uint64_t ignored_ = 0;
    uint64_t undriven_ = 0;
    timing_meter timing_ = {};
    json_output json_ = {};
    expect_comparison expect_ = {};
    // --run's command and how it went.
    command_settings command_ = {};
    command_outcome command_outcome_ = {};
};

// Times are 64-bit nanoseconds from the capture's start (with room for the end one past them),
// some 584 years: a VCD with a time scale of 100 s reaches past them. A position p is timed
// while p × ns / den < 2^64 - 1 (ns = num × 10^9), that is while p ≤ ((2^64 - 1) × den - 1) / ns.
void capture_decoder::begin_times() {
    ns_times_ = 0;
    ns_divisor_ = 0;
    last_timeable_ = UINT64_MAX;
    if (header_.period_num == 0 || header_.period_den == 0)
        return;
    wide ns = wide{header_.period_num} * 1000000000u;
    wide den = header_.period_den;
    wide last = (wide{UINT64_MAX} * den - 1) / ns;
    if (last < UINT64_MAX)
        last_timeable_ = static_cast<uint64_t>(last);
    if (ns % den == 0 && ns / den <= UINT64_MAX)
        ns_times_ = static_cast<uint64_t>(ns / den);
    else if (den % ns == 0)
        ns_divisor_ = static_cast<uint64_t>(den / ns);
}

// Exactly position × num × 10^9 / den, truncated to 64 bits.
uint64_t capture_decoder::time_ns_of(uint64_t position) const {
    if (ns_times_ != 0)
        return position * ns_times_;
    if (ns_divisor_ != 0)
        return position / ns_divisor_;
    if (header_.period_num == 0)
        return 0;
    return static_cast<uint64_t>(wide{position} * header_.period_num * 1000000000u /
                                 header_.period_den);
}

// Wraps as time_ns_of does, where a position in ns would pass 2^64.
uint64_t capture_decoder::logged(uint64_t position) const {
    return position * positions_.scale;
}

bool capture_decoder::timeable(uint64_t position) const {
    return position <= last_timeable_;
}

void capture_decoder::put_breaches(uint32_t transfer,
                                   const std::vector<timing_breach>& breaches) const {
    if (breaches.empty())
        return;
    if (transfer == 0)
        std::fputs("no transfer, timing:", stdout);
    else
        std::printf("transfer %u, timing:", static_cast<unsigned>(transfer));
    const char* separator = " ";
    for (const timing_breach& breach : breaches) {
        std::printf("%s%s %s ns (min %" PRId64 " ns)", separator, timing_name_text(breach.name),
                    timing_ns(timing_, breach.positions).c_str(), options_.min_ns[breach.name]);
        if (breach.count == 1)
            std::printf(" at %" PRIu64, logged(breach.first_at));
        else
            std::printf(", %" PRIu64 " times from %" PRIu64, breach.count, logged(breach.first_at));
        separator = ", ";
    }
    std::fputc('\n', stdout);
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
std::string capture_decoder::extent_text() const {
    const capture_header& h = header_;
    switch (h.unit) {
    case capture_unit::samples:
        if (h.period_num == 1)
            return std::to_string(end_position_) + " samples at " + rate_text(h.period_den);
        return std::to_string(end_position_) + " samples, no sample rate";
    case capture_unit::writes: return std::to_string(end_position_) + " writes";
    case capture_unit::time:
        if (h.period_num == 0)
            return "time stamps up to " + std::to_string(end_position_) + ", no time scale";
        return "time stamps up to " + std::to_string(end_position_) + " (" + timing_ns(timing_, 1) +
               " ns each)";
    }
    return "";
}

uint64_t anomaly_sum(const chip_memory& memory) {
    uint64_t anomalies = 0;
    for (uint32_t count : memory.anomaly_count)
        anomalies += count;
    return anomalies;
}

// "; timing below the limits: cl-high (12), di-setup (3)" when a limit was breached, else "":
// said after the chip's anomalies in the summary and in the transfer log's end line.
std::string breach_counts(const timing_meter& timing) {
    std::string text;
    if (timing_breaches(timing) == 0)
        return text;
    text = "; timing below the limits:";
    const char* separator = " ";
    for (int name = 0; name < timing_names; ++name) {
        if (timing_breaches_of(timing, name) != 0) {
            text += separator;
            text += timing_name_text(name);
            text += " (" + std::to_string(timing_breaches_of(timing, name)) + ")";
            separator = ", ";
        }
    }
    return text;
}

// The chip's anomalies, then the timing breaches: the two kinds that make the status 1.
void put_anomalies(const chip_memory& memory, const timing_meter& timing) {
    if (anomaly_sum(memory) == 0) {
        std::fputs(timing_breaches(timing) == 0 ? "no anomalies" : "no chip anomalies", stderr);
        std::fputs(breach_counts(timing).c_str(), stderr);
        return;
    }
    std::fprintf(stderr, "anomalies:");
    const char* separator = " ";
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if (memory.anomaly_count[kind] != 0) {
            std::fprintf(stderr, "%s%s (%u)", separator, chip_anomaly_text(kind),
                         static_cast<unsigned>(memory.anomaly_count[kind]));
            separator = ", ";
        }
    }
    std::fputs(breach_counts(timing).c_str(), stderr);
}

// Its positions ("at 753005") in the log's, times `scale`. A measurement completed with CE low
// belongs to the next transfer, which may never come.
void put_narrowest(const timing_meter& timing, uint64_t scale, uint32_t transfers) {
    std::fprintf(stderr, "%s: narrowest timing (resolution %s ns):", program,
                 timing_ns(timing, 1).c_str());
    const char* separator = " ";
    for (int name = 0; name < timing_names; ++name) {
        const timing_figure& figure = timing_narrowest(timing, name);
        std::fprintf(stderr, "%s%s ", separator, timing_name_text(name));
        if (figure.seen && figure.transfer <= transfers)
            std::fprintf(stderr, "%s ns (transfer %u, at %" PRIu64 ")",
                         timing_ns(timing, figure.positions).c_str(),
                         static_cast<unsigned>(figure.transfer), figure.at * scale);
        else if (figure.seen && transfers == 0)
            std::fprintf(stderr, "%s ns (no transfer, at %" PRIu64 ")",
                         timing_ns(timing, figure.positions).c_str(), figure.at * scale);
        else if (figure.seen)
            std::fprintf(stderr, "%s ns (after transfer %u, at %" PRIu64 ")",
                         timing_ns(timing, figure.positions).c_str(),
                         static_cast<unsigned>(transfers), figure.at * scale);
        else
            std::fputs("-", stderr);
        separator = ", ";
    }
    std::fputc('\n', stderr);
}

void capture_decoder::put_summary() const {
    const chip_memory& memory = chip_state(model_.lc75824);
    std::fprintf(stderr, "%s: %s: %s: %u transfers, %u latched, ", program, input_.c_str(),
                 extent_text().c_str(), static_cast<unsigned>(memory.transfers),
                 static_cast<unsigned>(memory.latches));
    put_anomalies(memory, timing_);
    std::fputc('\n', stderr);
    // Worded as the virtual chip's own count of them.
    if (undriven_ != 0)
        std::fprintf(stderr,
                     "%s: %s: %" PRIu64 " data writes not driven: control bit 5 made the data "
                     "lines inputs\n",
                     program, input_.c_str(), undriven_);
    if (timing_timed(timing_))
        put_narrowest(timing_, positions_.scale, memory.transfers);
}

bool capture_decoder::read_live(std::string* error) {
    sigrok_live live = {options_.driver,  options_.driver_options, options_.samplerate,
                        options_.samples, options_.duration_ms,    nullptr,
                        nullptr};
    if (options_.run.empty())
        return live_capture(live, nullptr, this, nullptr, error);
    command_ = {options_.run, options_.after_ms, run_first_sample_ms};
    return live_capture(live, &command_, this, &command_outcome_, error);
}

bool option_given(const format_request& request, const char* key) {
    for (const sigrok_option& option : request.options)
        if (option.key == key)
            return true;
    return false;
}

bool capture_decoder::read_input(std::string* error) {
    capture_format format = options_.format;
    if (!options_.format_given && !format_detect(&file_, &format, error))
        return false;
    const capture_format_info& info = format_info(format);
    std::string name = info.id != nullptr ? info.id : options_.sigrok_format;
    if (!format_built(info)) {
        *error = format_absent(file_.name, name);
        return false;
    }
    if (options_.samplerate != 0 && !info.sigrok) {
        *error = "--samplerate is for " + format_rate_list() + ", and live capture; " +
                 options_.input + " has its own time base";
        return false;
    }
    if (options_.port_base_given && !info.port_trace) {
        *error = "--port-base is for port traces (" + format_port_trace_list() + "); " +
                 options_.input + " is not one";
        return false;
    }
    format_request& request = request_;
    request = {name, options_.format_options, options_.port_base};
    if (options_.samplerate != 0 && !option_given(request, "samplerate"))
        request.options.push_back({"samplerate", std::to_string(options_.samplerate)});
    format_ = &info;
    // Raw samples say nothing of their width: a wider capture read a byte a sample would decode
    // as noise without a word.
    if (format == capture_format::binary && !option_given(request, "numchannels"))
        std::fprintf(stderr,
                     "%s: %s: binary samples taken as 8 channels, one byte each (libsigrok's "
                     "default); give --format binary:numchannels=N for a capture of another "
                     "width\n",
                     program, input_.c_str());
    return info.read(&file_, request, this, error);
}

// The capture, opened before any output: an output that is the capture itself (under any
// name, or standard output sent to it) would empty it before it is read.
bool capture_decoder::open_input(std::string* error) {
    if (!capture_input_open(&file_, options_.input, error))
        return false;
    input_ = file_.name;
    const struct {
        const char* option;
        const std::string& path;
    } outputs[] = {
        {"--json", options_.json}, {"--svg", options_.svg_panel}, {"--text", options_.text_panel}};
    for (const auto& output : outputs) {
        if (!output.path.empty() && output.path != "-" &&
            capture_input_is_file(file_, output.path.c_str())) {
            *error = std::string(output.option) + " " + output.path + " is the capture " +
                     file_.name + " itself: give another file";
            return false;
        }
    }
    if (capture_input_is_stream(file_, stdout)) {
        *error = "standard output is the capture " + file_.name + " itself: send it elsewhere";
        return false;
    }
    return true;
}

// Among the chip model's outputs, so that a run refused before the model starts changes none.
bool capture_decoder::open_outputs() {
    if (!options_.json.empty() && !json_open(&json_, &model_.outputs, options_.json))
        return false;
    if (!options_.svg_panel.empty() || !options_.text_panel.empty())
        return chip_model_open_panels(&model_, "--svg", options_.svg_panel.c_str(), "--text",
                                      options_.text_panel.c_str(), panel_policy::on_demand);
    return true;
}

// With --lines auto, or when no line was given and the capture has no channel named CE, CL or
// DI for one of them (a name that several channels have is for the user to choose among); a port
// trace knows its wiring.
bool capture_decoder::finds_lines(const capture_header& header) const {
    if (header.wired)
        return false;
    if (options_.lines_auto)
        return true;
    // Fewer than three channels: the refusal lists them.
    if (options_.lines_given || options_.line_options_given || header.channels.size() < 3)
        return false;
    return !channel_named("CE", header) || !channel_named("CL", header) ||
           !channel_named("DI", header);
}

bool capture_decoder::begin(const capture_header& header, capture_lines* lines) {
    header_ = header;
    begin_times();
    positions_ = log_positions_of(header);
    json_begin(&json_, positions_.scale);
    begun_ = true;
    if (finds_lines(header)) {
        surveying_ = true;
        survey_begin(&survey_, static_cast<uint32_t>(header.channels.size()));
    } else {
        std::string error;
        if (!channel_map_resolve(options_.map, header, lines, &inverted_, &error)) {
            std::fprintf(stderr, "%s: %s: %s\n", program, input_.c_str(), error.c_str());
            refused_ = true;
            return false;
        }
        lines_ = *lines;
        begin_decode();
    }
    // The power-on panel at once for a live capture's viewer.
    if (live_)
        refresh_panels();
    return true;
}

capture_next capture_decoder::next(capture_lines* lines) {
    if (!surveying_)
        return capture_next::lines;
    if (!survey_settled(&survey_))
        return capture_next::survey;
    if (!take_survey())
        return capture_next::stop;
    *lines = lines_;
    return capture_next::lines;
}

void capture_decoder::channel_change(uint64_t position, uint32_t channel, bool level) {
    survey_change(&survey_, position, channel, level);
}

// The survey's decision: the lines found and the start of the capture replayed as theirs, or
// the reason there are none (the run stops).
bool capture_decoder::take_survey() {
    surveying_ = false;
    surveyed_ = true;
    survey_settled(&survey_);
    const survey_result& result = survey_outcome(survey_);
    if (result.verdict != survey_verdict::found) {
        std::fprintf(stderr, "%s: %s: %s\n", program, input_.c_str(),
                     survey_refusal_text(result, header_).c_str());
        refused_ = true;
        return false;
    }
    const survey_assignment& found = result.best.front().assignment;
    std::fprintf(stderr, "%s: %s: lines found: %s; the same with --lines %s\n", program,
                 input_.c_str(), survey_assignment_text(found, header_).c_str(),
                 survey_lines_option(found).c_str());
    lines_ = found.lines;
    inverted_ = found.inverted;
    begin_decode();
    survey_replay(survey_, lines_, this);
    survey_ = {};
    return true;
}

// A capture that ended while the lines were looked for. When its reader stopped at a fault, the
// lines found are decoded up to it, as any capture's; lines not found are not said then: the
// fault is the reason.
void capture_decoder::end_survey(bool read) {
    survey_settled(&survey_);
    bool found = survey_outcome(survey_).verdict == survey_verdict::found;
    if ((!read || !ended_surveying_) && !found) {
        surveying_ = false;
        refused_ = true;
        return;
    }
    if (take_survey() && ended_surveying_)
        end(survey_end_, survey_tally_);
}

// What follows the lines' choice: the timing, the transfer log.
void capture_decoder::begin_decode() {
    const capture_header& header = header_;
    timing_begin(&timing_, header.period_num, header.period_den, options_.min_ns);
    bool limited = false;
    for (int64_t limit : options_.min_ns)
        limited = limited || limit >= 0;
    if (limited && !timing_timed(timing_))
        std::fprintf(stderr, "%s: %s: the capture has no time base (%s): --min-ns is not checked\n",
                     program, input_.c_str(),
                     header.unit == capture_unit::writes ? "its positions count port writes"
                     : header.unit == capture_unit::time ? "no $timescale"
                                                         : "no sample rate; give --samplerate");

    // The log starts with the capture: input that cannot be followed gets no summary.
    if (log_on_stdout_)
        chip_model_use_transfer_log(&model_, "standard output", stdout, "standard output",
                                    positions_.units);
}

// A file's panels are written at its end; a live capture's also while it runs, when stale,
// at most once per panel_interval.
void capture_decoder::refresh_panels() {
    if (!chip_model_panels_stale(model_))
        return;
    auto now = std::chrono::steady_clock::now();
    if (panels_written_ != std::chrono::steady_clock::time_point{} &&
        now - panels_written_ < panel_interval)
        return;
    chip_model_write_panels(&model_);
    panels_written_ = now;
}

void capture_decoder::delivered() {
    if (live_ && begun_ && !refused_ && !surveying_)
        refresh_panels();
}

void capture_decoder::change(uint64_t position, uint8_t lines) {
    if (beyond_)
        return;
    if (!timeable(position)) {
        beyond_ = true;
        beyond_at_ = position;
        return;
    }
    // An unknown line counts as low, inverted or not.
    uint8_t unknown = (lines >> capture_unknown_shift) & capture_lines_known;
    lines = static_cast<uint8_t>(((lines ^ inverted_) & ~unknown) & capture_lines_all);
    // The lines' activity is told only of a capture where CE never rose.
    if (!line_activity_ce_rose(activity_))
        line_activity_feed(&activity_, lines & capture_lines_known);
    timing_lines(&timing_, position, lines & capture_lines_known);
    // The first state leaves CE as it was: it ends no transfer.
    uint8_t first = 0;
    if (header_.unit == capture_unit::time && clock_falls_first(last_lines_, lines, &first))
        feed(position, first);
    fed_ = true;
    last_number_ = position;
    last_lines_ = lines;
    if (feed(position, lines))
        transfer_ended();
}

// Once per transfer, out of the path of every change.
void capture_decoder::transfer_ended() {
    const chip_transfer& transfer = chip_last_transfer(model_.lc75824);
    clean_ += transfer.latched && transfer.anomalies == 0 ? 1 : 0;
    std::vector<timing_breach> breaches = timing_take_ended(&timing_);
    if (log_on_stdout_)
        put_breaches(transfer.number, breaches);
    json_transfer(&json_, transfer, timing_, breaches);
    compare(transfer);
    if (live_ && transfer.latched)
        refresh_panels();
}

// One state of the capture's line byte into the chip model. True when a transfer ended.
bool capture_decoder::feed(uint64_t position, uint8_t lines) {
    return chip_model_feed(&model_, {time_ns_of(position), logged(position),
                                     static_cast<uint8_t>(lines & capture_lines_known),
                                     static_cast<uint8_t>(lines >> capture_unknown_shift)});
}

void capture_decoder::compare(const chip_transfer& transfer) {
    if (options_.expect.empty())
        return;
    char entry[transfer_log_line_max];
    char* end = transfer_log_entry(entry, transfer, positions_.units);
    expect_entry(&expect_, std::string(entry, end));
}

void capture_decoder::end(uint64_t position, const port_tally& port) {
    if (surveying_) {
        survey_end(&survey_, position);
        ended_surveying_ = true;
        survey_end_ = position;
        survey_tally_ = port;
        return;
    }
    // Samples end one past the last sample's number, where the capture's time ends.
    uint64_t end = header_.unit == capture_unit::samples ? position + 1 : position;
    if (!beyond_ && !timeable(end)) {
        beyond_ = true;
        beyond_at_ = end;
    }
    if (beyond_)
        end = last_number_;
    end_position_ = end;
    ignored_ = port.ignored_accesses;
    undriven_ = port.undriven_writes;
    // An unchanged state, so that the log's summary ends where the capture does.
    if (fed_ && end > last_number_)
        feed(end, last_lines_);
}

// The breaches no transfer took and the chip model's end, for a capture it followed.
void capture_decoder::finish() {
    std::vector<timing_breach> pending = timing_take_pending(&timing_);
    uint32_t open_transfer =
        (last_lines_ & chip_line_ce) != 0 ? chip_state(model_.lc75824).transfers : 0;
    if (log_on_stdout_)
        put_breaches(open_transfer, pending);
    std::string breaches = breach_counts(timing_);
    if (chip_model_finish(&model_, {time_ns_of(end_position_) + 1, ignored_, breaches.c_str()})) {
        json_transfer(&json_, chip_last_transfer(model_.lc75824), timing_, pending);
        compare(chip_last_transfer(model_.lc75824));
    }
    expect_end(&expect_);
}

int capture_decoder::status(bool read, bool written) const {
    if (!read || !begun_ || refused_ || !written || beyond_)
        return 2;
    if (!options_.run.empty() && !command_succeeded(command_outcome_))
        return 2;
    // Anomalies the log expects are no fault of the capture's, nor is a capture of no
    // transfer when the log has none.
    if (!options_.expect.empty())
        return expect_same(expect_) && timing_breaches(timing_) == 0 ? 0 : 1;
    // A capture in which CE never rose checked nothing.
    bool clean = anomaly_sum(chip_state(model_.lc75824)) + timing_breaches(timing_) == 0;
    return clean && line_activity_ce_rose(activity_) ? 0 : 1;
}

// The log to compare with, when there is one.
bool capture_decoder::read_expected(std::string* error) {
    if (options_.expect.empty() || expect_read(options_.expect.c_str(), &expect_, error))
        return true;
    *error = "--expect " + *error;
    return false;
}

// What the run needs before the capture is read: the log to compare with, the capture, the
// outputs. False when one fails, which has been said.
bool capture_decoder::prepare() {
    std::string error;
    if (!read_expected(&error) || (options_.driver.empty() && !open_input(&error))) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    return open_outputs(); // its outputs say their own failures
}

// Closes the outputs; false when one failed. Each failure is said once: by the output that
// failed, or here for standard output with nothing of its own on it.
bool capture_decoder::close_outputs(bool followed) {
    bool json_written = json_close(&json_);
    std::fflush(stdout);
    bool written = std::ferror(stdout) == 0 && !outputs_failed(model_.outputs);
    bool said = (followed && log_on_stdout_) || !json_written;
    if (!written && !said)
        std::fprintf(stderr, "%s: cannot write standard output\n", program);
    return written;
}

// Standard error's account of the run, after its outputs.
void capture_decoder::put_report(bool read, bool followed, const std::string& error) const {
    if (followed)
        put_summary();
    if (!wiring_hint_.empty())
        std::fprintf(stderr, "%s: %s: %s\n", program, input_.c_str(), wiring_hint_.c_str());
    if (!options_.run.empty()) {
        uint64_t rate = header_.period_num == 1 ? header_.period_den : 0;
        command_report(command_outcome_, command_, program, input_, rate, end_position_, stderr);
    }
    if (beyond_)
        std::fprintf(stderr,
                     "%s: %s: position %" PRIu64 " is 2^64 ns or more after the start, too far "
                     "to time (%s ns each): decoded up to the one before\n",
                     program, input_.c_str(), beyond_at_, timing_ns(timing_, 1).c_str());
    if (!read)
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    else if (followed && !line_activity_ce_rose(activity_) &&
             (options_.expect.empty() || !expect_same(expect_)))
        std::fprintf(stderr, "%s: %s: no transfer: %s\n%s: %s: %s\n", program, input_.c_str(),
                     line_activity_text(activity_, header_.unit == capture_unit::writes).c_str(),
                     program, input_.c_str(),
                     line_activity_advice(header_, lines_, inverted_).c_str());
    if (read && followed && !options_.expect.empty())
        expect_report(expect_, program, stderr);
}

// Lines the user named that gave anomalies in every transfer: another assignment of the
// capture's channels may decode it cleanly. A file is surveyed again for it; standard input and
// a live capture cannot be read twice.
void capture_decoder::check_wiring() {
    uint32_t transfers = chip_state(model_.lc75824).transfers;
    if (surveyed_ || transfers == 0 || clean_ != 0 || header_.wired || format_ == nullptr ||
        !capture_input_is_regular(file_))
        return;
    survey_result result = {};
    std::string error;
    if (wiring_survey(options_.input, *format_, request_, &result, &error))
        wiring_hint_ = wiring_hint({lines_, inverted_}, result, header_);
}

int capture_decoder::run() {
    chip_model_begin(&model_, program);
    // A run refused before the capture is followed leaves every output as it was.
    if (!prepare()) {
        chip_model_abandon(&model_);
        return 2;
    }
    std::string error;
    bool read = options_.driver.empty() ? read_input(&error) : read_live(&error);
    if (surveying_)
        end_survey(read);
    bool followed = begun_ && !refused_;
    if (followed) {
        finish();
        check_wiring();
    } else
        chip_model_abandon(&model_);
    bool written = close_outputs(followed);
    put_report(read, followed, error);
    return status(read, written);
}

} // namespace

int decoder_run(const decode_options& options) {
    // On the heap: the chip model keeps its outputs' buffers.
    auto decoder = std::make_unique<capture_decoder>(options);
    return decoder->run();
}
