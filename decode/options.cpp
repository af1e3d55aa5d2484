#include "options.h"

#include "numbers.h"

#include <cstring>

namespace {

const char* const timing_texts[timing_names] = {
    "cl-high", "cl-low", "di-setup", "di-hold", "ce-setup", "ce-hold",
};

const char usage[] =
    "Usage: lc75824-decode [OPTION]... FILE\n"
    "       lc75824-decode [OPTION]... --driver NAME[:KEY=VALUE]...\n"
    "Decodes what an LC75824 received on its serial input (CE, CL, DI) from a logic-analyser\n"
    "capture or a port trace, with the virtual chip's decoder: its transfer log on standard\n"
    "output, a summary on standard error. Exit status 0 when no anomaly was seen, 1 when\n"
    "some were, 2 for unreadable input or wrong options.\n"
    "\n"
    "Input (the format is told from the file's content unless given):\n"
    "  -I, --format NAME[:KEY=VALUE]...\n"
    "                       vcd, sr (sigrok session), csv, binary, access-log (the virtual\n"
    "                       chip's), qemu-trace (-trace parallel_ioport_write), or another of\n"
    "                       libsigrok's input formats; KEY=VALUE are libsigrok's options for\n"
    "                       its formats (sigrok-cli -I NAME --show lists them)\n"
    "  -r, --samplerate RATE  samples per second for csv, binary and live capture\n"
    "                       (1000000, 24M, 24MHz)\n"
    "\n"
    "Lines (a channel name or number; a leading ~ for a line that arrives inverted):\n"
    "  --ce CHANNEL         chip enable (default CE; D2 in a port trace)\n"
    "  --cl CHANNEL         clock (default CL; D1 in a port trace)\n"
    "  --di CHANNEL         data (default DI; D0 in a port trace)\n"
    "\n"
    "Timing (captures with a time base: a sample rate or a VCD time scale):\n"
    "  --min-ns NAME=NS     a lower limit; a narrower figure is an anomaly of its transfer.\n"
    "                       NAME is one of cl-high, cl-low (clock pulse widths), di-setup,\n"
    "                       di-hold (DI before and after each CL rise), ce-setup, ce-hold\n"
    "                       (CE rise to the first CL rise, last CL rise to CE fall).\n"
    "                       Repeatable; without limits the narrowest figures are reported.\n"
    "\n"
    "Output:\n"
    "  --svg FILE           the display memory and control fields as SVG, after each latch\n"
    "  --text FILE          the same as text\n"
    "  --json FILE          one JSON object per transfer; - for standard output, in place of\n"
    "                       the transfer log\n"
    "\n"
    "Live capture:\n"
    "  --driver NAME[:KEY=VALUE]...\n"
    "                       a libsigrok driver (fx2lafw, demo, ...) with its options, for\n"
    "                       example fx2lafw:conn=1.5; decodes while capturing\n"
    "  --duration SECONDS   capture this long (default: until Ctrl+C)\n"
    "  --samples N          capture this many samples\n"
    "\n"
    "  -h, --help           this text\n"
    "  --version            the version\n";

// "NAME[:KEY=VALUE]..." into the name and its options.
bool split_name_and_options(const std::string& text, const char* option, std::string* name,
                            std::vector<sigrok_option>* options, std::string* error) {
    size_t colon = text.find(':');
    *name = text.substr(0, colon);
    if (name->empty()) {
        *error = std::string(option) + " " + text + ": expected a name before the options";
        return false;
    }
    options->clear();
    while (colon != std::string::npos) {
        size_t next = text.find(':', colon + 1);
        std::string pair =
            text.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
        size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) {
            *error =
                std::string(option) + " " + text + ": expected KEY=VALUE, not \"" + pair + "\"";
            return false;
        }
        options->push_back({pair.substr(0, equals), pair.substr(equals + 1)});
        colon = next;
    }
    return true;
}

// Counts, times and rates: 18 digits at most.
bool parse_count(const std::string& text, uint64_t* value) {
    return parse_decimal(text, value, 18);
}

// Seconds with up to three decimals, as milliseconds.
bool parse_seconds(const std::string& text, uint64_t* ms) {
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    uint64_t seconds = 0;
    uint64_t thousandths = 0;
    if (whole.empty() ? fraction.empty() : !parse_count(whole, &seconds))
        return false;
    if (fraction.size() > 3 || (!fraction.empty() && !parse_count(fraction, &thousandths)))
        return false;
    for (size_t i = fraction.size(); i < 3; ++i)
        thousandths *= 10;
    *ms = seconds * 1000 + thousandths;
    return *ms != 0;
}

bool parse_limit(const std::string& text, decode_options* options, std::string* error) {
    size_t equals = text.find('=');
    std::string name = text.substr(0, equals);
    int found = -1;
    for (int i = 0; i < timing_names; ++i)
        if (name == timing_texts[i])
            found = i;
    uint64_t ns = 0;
    if (found < 0 || equals == std::string::npos || !parse_count(text.substr(equals + 1), &ns)) {
        *error = "--min-ns " + text +
                 ": expected NAME=NS with NAME one of cl-high, cl-low, di-setup, di-hold, "
                 "ce-setup, ce-hold and NS a whole number of nanoseconds";
        return false;
    }
    options->min_ns[found] = static_cast<int64_t>(ns);
    return true;
}

} // namespace

const char* timing_name_text(int name) {
    return name >= 0 && name < timing_names ? timing_texts[name] : "?";
}

void options_usage(std::FILE* out) {
    std::fputs(usage, out);
}

bool parse_rate(const std::string& text, uint64_t* rate) {
    std::string number = text;
    if (number.size() > 2 && (number.ends_with("Hz") || number.ends_with("hz")))
        number.resize(number.size() - 2);
    uint64_t scale = 1;
    if (!number.empty()) {
        switch (number.back()) {
        case 'k':
        case 'K': scale = 1000; break;
        case 'M': scale = 1000000; break;
        case 'G': scale = 1000000000; break;
        }
        if (scale != 1)
            number.pop_back();
    }
    size_t dot = number.find('.');
    std::string whole = number.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
    uint64_t value = 0;
    if (!parse_count(whole, &value) || (dot != std::string::npos && fraction.empty()))
        return false;
    uint64_t fraction_value = 0;
    uint64_t fraction_scale = 1;
    for (char c : fraction) {
        if (c < '0' || c > '9' || fraction_scale >= scale)
            return false;
        fraction_value = fraction_value * 10 + static_cast<uint64_t>(c - '0');
        fraction_scale *= 10;
    }
    if (value > UINT64_MAX / scale / 10)
        return false;
    *rate = value * scale + fraction_value * (scale / fraction_scale);
    return *rate != 0;
}

bool options_parse(int argc, char** argv, decode_options* options, std::string* error) {
    *options = {};
    for (int64_t& limit : options->min_ns)
        limit = -1;
    bool have_input = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            has_value = true;
        }
        auto take = [&](std::string* out) {
            if (has_value) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (arg == "-I" || arg == "--format") {
            if (!take(&text) || !split_name_and_options(text, "--format", &options->sigrok_format,
                                                        &options->format_options, error))
                return false;
            options->format_given = true;
            if (!format_by_name(options->sigrok_format, &options->format))
                options->format = capture_format::sigrok;
            bool ours = options->format == capture_format::vcd ||
                        options->format == capture_format::sr ||
                        options->format == capture_format::access_log ||
                        options->format == capture_format::qemu_trace;
            if (ours && !options->format_options.empty()) {
                *error =
                    "--format " + text + ": format " + options->sigrok_format + " takes no options";
                return false;
            }
        } else if (arg == "-r" || arg == "--samplerate") {
            if (!take(&text))
                return false;
            if (!parse_rate(text, &options->samplerate)) {
                *error = "--samplerate " + text +
                         ": expected a rate above 0 in hertz, such as 1000000, 24M or 24MHz";
                return false;
            }
        } else if (arg == "--ce" || arg == "--cl" || arg == "--di") {
            channel_choice* choice = arg == "--ce"   ? &options->map.ce
                                     : arg == "--cl" ? &options->map.cl
                                                     : &options->map.di;
            if (!take(&text))
                return false;
            if (!channel_choice_parse(text, choice, error)) {
                *error = arg + " " + text + ": " + *error;
                return false;
            }
        } else if (arg == "--min-ns") {
            if (!take(&text) || !parse_limit(text, options, error))
                return false;
        } else if (arg == "--svg") {
            if (!take(&options->svg_panel))
                return false;
        } else if (arg == "--text") {
            if (!take(&options->text_panel))
                return false;
        } else if (arg == "--json") {
            if (!take(&options->json))
                return false;
        } else if (arg == "--driver") {
            if (!take(&text) || !split_name_and_options(text, "--driver", &options->driver,
                                                        &options->driver_options, error))
                return false;
        } else if (arg == "--duration") {
            if (!take(&text))
                return false;
            if (!parse_seconds(text, &options->duration_ms)) {
                *error = "--duration " + text +
                         ": expected a time in seconds above 0, such as 5 or 0.25";
                return false;
            }
        } else if (arg == "--samples") {
            if (!take(&text))
                return false;
            if (!parse_count(text, &options->samples) || options->samples == 0) {
                *error = "--samples " + text + ": expected a whole number above 0";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (have_input) {
            *error = "one capture at a time: " + options->input + " and " + arg;
            return false;
        } else {
            options->input = arg;
            have_input = true;
        }
    }
    if (options->help || options->version)
        return true;
    if (!options->driver.empty() && have_input) {
        *error = "--driver captures live: give no file with it";
        return false;
    }
    if (options->driver.empty() && !have_input) {
        *error = "no capture given";
        return false;
    }
    if (options->driver.empty() && (options->duration_ms != 0 || options->samples != 0)) {
        *error = "--duration and --samples are for live capture (--driver)";
        return false;
    }
    return true;
}
