// The decoder's fuzz target: one of its own readers on any bytes, chosen by LC_FUZZ_READER
// (so that a campaign can give each reader its share of the inputs):
//   vcd, access-log, qemu-trace,  the whole decoder run on the input as a file of that format,
//   csv                           checked against the reader's own account: the transfer log it
//                                 prints is the one a second chip model gives when fed the line
//                                 states the reader delivered, and those states are well formed
//                                 (positions increasing, only the three lines, an end at or
//                                 after the last);
//   csv-preamble                  what the CSV reader looks at before its samples (csv_layout):
//                                 the options it adds are each added once, a start line is a
//                                 line number, no more channels than an analyser has;
//   channels                      the channel options: lines "--ce", "--cl", "--di" and then
//                                 the capture's channel names; a mapping found names three
//                                 distinct channels, each the one the option named.
// Any failed check stops the process with a description, so that the fuzzer keeps the input.
// Crashes, sanitizer reports and leaks are the fuzzer's and the sanitizers' to find.
#include "chipmodel/model.h"
#include "decode/channels.h"
#include "decode/decoder.h"
#include "decode/line_survey.h"
#include "decode/log_positions.h"
#include "decode/options.h"
#include "decode/simultaneous.h"
#include "readers/access_log_reader.h"
#include "readers/capture_input.h"
#include "readers/csv_layout.h"
#include "readers/csv_reader.h"
#include "readers/qemu_trace_reader.h"
#include "readers/sigrok_reader.h"
#include "readers/vcd_reader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

enum class reader { vcd, access_log, qemu_trace, csv, csv_preamble, channels };

struct reader_name {
    const char* name;
    reader which;
    const char* format; // lc75824-decode's --format, for the file readers
};

const reader_name readers[] = {
    {"vcd", reader::vcd, "vcd"},
    {"access-log", reader::access_log, "access-log"},
    {"qemu-trace", reader::qemu_trace, "qemu-trace"},
    {"csv", reader::csv, "csv"},
    {"csv-preamble", reader::csv_preamble, nullptr},
    {"channels", reader::channels, nullptr},
};

const reader_name* chosen = nullptr;
int report_fd = 2;
int input_file = -1;  // the input as a file, for the decoder
int output_file = -1; // the decoder's standard output
int model_file = -1;  // the second model's transfer log
int error_file = -1;  // both runs' standard error
const uint8_t* current_input = nullptr;
size_t current_size = 0;

[[noreturn]] void fail(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    dprintf(report_fd, "decode fuzz check failed (%s): %s\ninput (%zu bytes):", chosen->name,
            message, current_size);
    for (size_t i = 0; i < current_size && i < 256; ++i)
        dprintf(report_fd, " %02x", current_input[i]);
    dprintf(report_fd, "%s\n", current_size > 256 ? " ..." : "");
    std::abort();
}

int memory_file(const char* name) {
    int fd = memfd_create(name, 0);
    if (fd < 0) {
        dprintf(report_fd, "decode fuzz: memfd_create: %s\n", std::strerror(errno));
        std::abort();
    }
    return fd;
}

void empty(int fd) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        fail("cannot empty a file in memory: %s", std::strerror(errno));
}

std::string contents(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        fail("fstat: %s", std::strerror(errno));
    std::string text(static_cast<size_t>(st.st_size), '\0');
    if (st.st_size > 0 && pread(fd, text.data(), text.size(), 0) != st.st_size)
        fail("cannot read a file in memory back");
    return text;
}

// The input as a stream: fmemopen needs a buffer even for no bytes.
std::FILE* stream_of(const uint8_t* data, size_t size) {
    static uint8_t nothing[1];
    std::FILE* file =
        fmemopen(size > 0 ? const_cast<uint8_t*>(data) : nothing, size > 0 ? size : 1, "rb");
    if (file == nullptr)
        fail("fmemopen: %s", std::strerror(errno));
    if (size == 0)
        std::fgetc(file); // at its end
    return file;
}

// What the reader delivered, checked as it comes. Where the decoder looks for the lines (no
// channels named CE, CL and DI, three channels at least) the recorder does too, with the same
// survey, and records its start replayed as the lines found.
class recorder final : public capture_sink {
  public:
    bool begin(const capture_header& header, capture_lines* lines) override {
        if (begun)
            fail("begin called twice");
        begun = true;
        header_ = header;
        std::string error;
        bool named = channel_named("CE", header) && channel_named("CL", header) &&
                     channel_named("DI", header);
        if (!header.wired && !named && header.channels.size() >= 3) {
            surveying = true;
            survey_begin(&survey, static_cast<uint32_t>(header.channels.size()));
            return true;
        }
        followed = channel_map_resolve({}, header, lines, &inverted, &error);
        return followed;
    }
    capture_next next(capture_lines* lines) override {
        if (!surveying)
            return capture_next::lines;
        if (!survey_settled(&survey))
            return capture_next::survey;
        if (!take_survey())
            return capture_next::stop;
        *lines = found;
        return capture_next::lines;
    }
    void channel_change(uint64_t position, uint32_t channel, bool level) override {
        if (!surveying)
            fail("a channel change at %llu while not surveying",
                 static_cast<unsigned long long>(position));
        if (channel >= header_.channels.size())
            fail("channel %u of %zu", channel, header_.channels.size());
        survey_change(&survey, position, channel, level);
    }
    void change(uint64_t position, uint8_t lines) override {
        if (!followed || ended)
            fail("a change at %llu %s", static_cast<unsigned long long>(position),
                 ended ? "after the end" : "of a capture not followed");
        if ((lines & ~capture_lines_all) != 0 || (lines & (lines >> capture_unknown_shift)) != 0)
            fail("line byte 0x%02x at %llu", lines, static_cast<unsigned long long>(position));
        // The first change after a survey may repeat its last state: a line the survey took as
        // low was unknown.
        bool after_survey = replayed != 0 && changes.size() == replayed;
        if (!changes.empty() && (position <= changes.back().position ||
                                 (lines == changes.back().lines && !after_survey)))
            fail("change to 0x%02x at %llu after 0x%02x at %llu", lines,
                 static_cast<unsigned long long>(position), changes.back().lines,
                 static_cast<unsigned long long>(changes.back().position));
        changes.push_back({position, lines});
    }
    void end(uint64_t position, const port_tally& port) override {
        if (surveying) {
            survey_end(&survey, position);
            survey_settled(&survey);
            if (!take_survey())
                return;
        }
        if (!followed || ended)
            fail("end called %s", ended ? "twice" : "for a capture not followed");
        if (!changes.empty() && position < changes.back().position)
            fail("the capture ends at %llu, before its last change at %llu",
                 static_cast<unsigned long long>(position),
                 static_cast<unsigned long long>(changes.back().position));
        ended = true;
        end_position = position;
        ignored = port.ignored_accesses;
    }

    // The survey's decision: the lines found, and the changes of the survey replayed as theirs.
    bool take_survey() {
        surveying = false;
        const survey_result& result = survey_outcome(survey);
        if (result.verdict != survey_verdict::found)
            return false;
        found = result.best.front().assignment.lines;
        inverted = result.best.front().assignment.inverted;
        followed = true;
        survey_replay(survey, found, this);
        replayed = changes.size();
        return true;
    }

    struct change_at {
        uint64_t position;
        uint8_t lines;
    };
    bool begun = false;
    bool surveying = false;
    line_survey survey = {};
    capture_lines found = {};
    uint8_t inverted = 0; // the lines found inverted, as the decoder takes them
    size_t replayed = 0;  // changes the survey replayed
    bool followed = false;
    bool ended = false;
    capture_header header_ = {};
    std::vector<change_at> changes;
    uint64_t end_position = 0;
    uint64_t ignored = 0;
};

bool run_reader(const uint8_t* data, size_t size, recorder* sink, std::string* error) {
    std::FILE* file = stream_of(data, size);
    bool ok = false;
    switch (chosen->which) {
    case reader::vcd: ok = vcd_read(file, "input", sink, error); break;
    case reader::access_log: ok = access_log_read(file, "input", sink, error); break;
    case reader::qemu_trace: ok = qemu_trace_read(file, "input", sink, error); break;
    case reader::csv: {
        capture_input input{};
        if (capture_input_over(&input, file, "input", error)) {
            ok = csv_read(&input, {}, sink, error);
            capture_input_close(&input);
        }
        break;
    }
    default: break;
    }
    std::fclose(file);
    return ok;
}

// The decoder on the input as a file, its standard output and error in memory.
std::string decoder_log(const uint8_t* data, size_t size) {
    empty(input_file);
    if (size > 0 && pwrite(input_file, data, size, 0) != static_cast<ssize_t>(size))
        fail("cannot write the input file");
    std::string path = "/proc/self/fd/" + std::to_string(input_file);
    std::string format = chosen->format;
    char* argv[] = {const_cast<char*>("lc75824-decode"), const_cast<char*>("--format"),
                    format.data(), path.data(), nullptr};
    decode_options options;
    std::string error;
    if (!options_parse(4, argv, &options, &error))
        fail("options refused: %s", error.c_str());
    empty(output_file);
    std::fflush(stdout);
    int saved_out = dup(STDOUT_FILENO);
    dup2(output_file, STDOUT_FILENO);
    decoder_run(options);
    std::fflush(stdout);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_out);
    return contents(output_file);
}

using wide = unsigned __int128;

uint64_t time_ns(const capture_header& header, uint64_t position) {
    if (header.period_num == 0)
        return 0;
    return static_cast<uint64_t>(wide{position} * header.period_num * 1000000000u /
                                 header.period_den);
}

// The decoder stops before a position 2^64 ns or more from the start.
bool timeable(const capture_header& header, uint64_t position) {
    return header.period_num == 0 ||
           wide{position} * header.period_num * 1000000000u / header.period_den < UINT64_MAX;
}

// The recorded states straight into a chip model of this check's own, beside the one the decoder
// runs, fed as the decoder feeds its own.
std::string model_log(const recorder& r) {
    empty(model_file);
    std::FILE* log = fdopen(dup(model_file), "w");
    // One model for every input, begun afresh: a new one's pages cost more than the check.
    static const std::unique_ptr<chip_model> model = std::make_unique<chip_model>();
    chip_model_begin(model.get(), "lc75824-decode");
    const capture_header& h = r.header_;
    // The log's units and positions as the decoder shows them.
    log_positions positions = log_positions_of(h);
    chip_model_use_transfer_log(model.get(), "standard output", log, "standard output",
                                positions.units);
    bool fed = false;
    bool beyond = false;
    recorder::change_at last = {0, 0};
    auto feed = [&](uint64_t position, uint8_t lines) {
        chip_model_feed(model.get(), {time_ns(h, position), position * positions.scale,
                                      static_cast<uint8_t>(lines & capture_lines_known),
                                      static_cast<uint8_t>(lines >> capture_unknown_shift)});
    };
    for (recorder::change_at c : r.changes) {
        // As the decoder takes them: an inverted line at the other level, an unknown one low.
        uint8_t unknown = (c.lines >> capture_unknown_shift) & capture_lines_known;
        c.lines = static_cast<uint8_t>(((c.lines ^ r.inverted) & ~unknown) & capture_lines_all);
        if (!timeable(h, c.position)) {
            beyond = true;
            break;
        }
        uint8_t first = 0;
        if (h.unit == capture_unit::time && clock_falls_first(last.lines, c.lines, &first))
            feed(c.position, first);
        feed(c.position, c.lines);
        fed = true;
        last = c;
    }
    uint64_t end = r.end_position + (h.unit == capture_unit::samples ? 1 : 0);
    if (beyond || !timeable(h, end))
        end = last.position;
    if (fed && end > last.position)
        feed(end, last.lines);
    chip_model_finish(model.get(), {time_ns(h, end) + 1, r.ignored});
    std::fclose(log);
    return contents(model_file);
}

void check_file_reader(const uint8_t* data, size_t size) {
    recorder r;
    std::string error;
    bool ok = run_reader(data, size, &r, &error);
    if (!ok && error.empty())
        fail("the reader failed without a message");
    if (r.followed && !r.ended)
        fail("a capture followed was not ended");
    std::string got = decoder_log(data, size);
    if (!r.followed) {
        if (!got.empty())
            fail("a transfer log for a capture not followed: \"%s\"", got.substr(0, 200).c_str());
        return;
    }
    std::string want = model_log(r);
    if (got != want) {
        size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at])
            ++at;
        size_t from = at > 60 ? at - 60 : 0;
        fail("the decoder's log differs from the model's at byte %zu:\n  decoder \"%s\"\n  model  "
             " \"%s\"",
             at, got.substr(from, 160).c_str(), want.substr(from, 160).c_str());
    }
}

void check_csv_layout(const uint8_t* data, size_t size) {
    std::FILE* file = stream_of(data, size);
    csv_layout layout{};
    std::string error;
    bool ok = csv_layout_read(file, {}, &layout, &error);
    std::fclose(file);
    if (!ok) {
        if (error.empty())
            fail("a layout refused without a reason");
        return;
    }
    for (size_t i = 0; i < layout.options.size(); ++i)
        for (size_t j = i + 1; j < layout.options.size(); ++j)
            if (layout.options[i].key == layout.options[j].key)
                fail("option %s added twice", layout.options[i].key.c_str());
    for (const sigrok_option& option : layout.options) {
        if (option.key != "start_line")
            continue;
        char* end = nullptr;
        unsigned long line = std::strtoul(option.value.c_str(), &end, 10);
        if (option.value.empty() || *end != '\0' || line < 1)
            fail("start line \"%s\"", option.value.c_str());
    }
    if (layout.names.size() > csv_channels_max || layout.columns > csv_channels_max + 1)
        fail("%zu names, %zu columns past the most channels", layout.names.size(), layout.columns);
}

bool is_number(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether channel `index` of `header` is one `name` may mean.
// `channel` is `name`, or ends with it after a scope's dot, in either case when `any_case`.
bool names(const std::string& channel, const std::string& name, bool any_case) {
    auto fold = [any_case](std::string text) {
        if (any_case)
            for (char& c : text)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    };
    std::string c = fold(channel);
    std::string n = fold(name);
    return c == n || (c.size() > n.size() && c[c.size() - n.size() - 1] == '.' &&
                      c.compare(c.size() - n.size(), n.size(), n) == 0);
}

// What a name may mean: its channel by name or scope suffix, in any case, with or without the
// name's spaces and tabs; or the channel of its number.
bool may_mean(const capture_header& header, uint32_t index, const std::string& name) {
    const std::string& channel = header.channels[index];
    std::string compact;
    for (char c : name)
        if (c != ' ' && c != '\t')
            compact.push_back(c);
    for (const std::string& form : {name, compact})
        if (names(channel, form, false) || names(channel, form, true))
            return true;
    return is_number(name) && std::stoul(name) == index;
}

void check_channels(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < 4096) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    while (lines.size() < 3)
        lines.emplace_back();
    channel_map map = {};
    channel_choice* choices[3] = {&map.ce, &map.cl, &map.di};
    std::string error;
    for (size_t i = 0; i < 3; ++i)
        if (!lines[i].empty() && !channel_choice_parse(lines[i], choices[i], &error))
            return;
    capture_header header = {};
    header.channels.assign(lines.begin() + 3, lines.end());
    // A first name of "wired" makes it a port trace's header, wired as the port is.
    header.wired = !header.channels.empty() && header.channels[0] == "wired";
    header.wiring = {2, 1, 0};
    capture_lines found = {};
    uint8_t inverted = 0;
    if (!channel_map_resolve(map, header, &found, &inverted, &error)) {
        if (error.empty())
            fail("a mapping refused without a reason");
        return;
    }
    const uint32_t channels[3] = {found.ce, found.cl, found.di};
    const char* own[3] = {"CE", "CL", "DI"};
    const uint8_t bits[3] = {chip_line_ce, chip_line_cl, chip_line_di};
    for (int i = 0; i < 3; ++i) {
        if (channels[i] >= header.channels.size() && !(header.wired && choices[i]->name.empty()))
            fail("line %d on channel %u of %zu", i, channels[i], header.channels.size());
        if (choices[i]->name.empty() && header.wired) {
            if (channels[i] != 2u - static_cast<uint32_t>(i))
                fail("a wired line %d on channel %u", i, channels[i]);
        } else {
            const std::string& name = choices[i]->name.empty() ? own[i] : choices[i]->name;
            if (!may_mean(header, channels[i], name))
                fail("\"%s\" taken as channel %u", name.c_str(), channels[i]);
        }
        if (((inverted & bits[i]) != 0) != choices[i]->inverted)
            fail("line %d inverted %d", i, (inverted & bits[i]) != 0);
        for (int j = i + 1; j < 3; ++j)
            if (channels[i] == channels[j])
                fail("two lines on channel %u", channels[i]);
    }
}

void set_up() {
    const char* name = std::getenv("LC_FUZZ_READER");
    for (const reader_name& entry : readers)
        if (name != nullptr && std::strcmp(name, entry.name) == 0)
            chosen = &entry;
    if (chosen == nullptr) {
        std::fprintf(stderr, "decode fuzz: set LC_FUZZ_READER to one of vcd, access-log, "
                             "qemu-trace, csv, csv-preamble, channels\n");
        std::exit(2);
    }
    for (const char* variable : {"VCHIP_LOG", "VCHIP_VCD", "VCHIP_VCD_STEP", "VCHIP_TRANSFERS",
                                 "VCHIP_PANEL", "VCHIP_PANEL_TEXT"})
        unsetenv(variable);
    // Standard error goes into memory while an input runs; the reports may not.
    report_fd = dup(STDERR_FILENO);
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(report_fd)));
    input_file = memory_file("decode-input");
    output_file = memory_file("decode-stdout");
    model_file = memory_file("model-log");
    error_file = memory_file("decode-stderr");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chosen == nullptr)
        set_up();
    current_input = data;
    current_size = size;
    // The decoder's messages and summary are no concern here.
    empty(error_file);
    int saved_err = dup(STDERR_FILENO);
    dup2(error_file, STDERR_FILENO);
    switch (chosen->which) {
    case reader::csv_preamble: check_csv_layout(data, size); break;
    case reader::channels: check_channels(data, size); break;
    default: check_file_reader(data, size); break;
    }
    std::fflush(stderr);
    dup2(saved_err, STDERR_FILENO);
    close(saved_err);
    return 0;
}
