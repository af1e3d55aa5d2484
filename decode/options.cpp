/*
 * Turns the command line into decode_options and prints the help, both from one table. Each row of
 * option_table holds an option's name, its help and the function that takes its value.
 * options_parse sets the defaults, derives getopt_long's tables from the rows, hands each value to
 * its row's function and stops at the first refusal with the reason in the error string. What
 * depends on several options at once is judged after the last argument, since options may come in
 * any order.
 */
#include "options.h"

#include "portmap/port_map.h"
#include "readers/numbers.h"
#include "readers/sample_rate.h"

#include <cstring>
#include <getopt.h>
#include <string_view>
#include <vector>

namespace {

const char usage_head[] =
    "Usage: lc75824-decode [OPTION]... FILE\n"
    "       lc75824-decode [OPTION]... --driver NAME[:KEY=VALUE]...\n"
    "       lc75824-decode [OPTION]... --driver NAME[:KEY=VALUE]... --run COMMAND\n"
    "Decodes what an LC75824 received on its serial input (CE, CL, DI) from a logic-analyser\n"
    "capture or a port trace, with the virtual chip's decoder: its transfer log on standard\n"
    "output, a summary on standard error. Exit status 0 when no anomaly was seen, 1 when\n"
    "some were or CE never rose, 2 for unreadable input or wrong options.\n";

// "NAME[:KEY=VALUE]..." into the name and its options.
bool split_name_and_options(const std::string& text, const char* option, std::string* name,
                            std::vector<sigrok_option>* options, std::string* error) {
    // For example, "fx2lafw:conn=1.5" gives the name fx2lafw and the pair conn, 1.5. Without a
    // colon, substr takes the whole text as the name and the loop below does not run.
    size_t colon = text.find(':');
    *name = text.substr(0, colon);
    if (name->empty()) {
        *error = std::string(option) + " " + text + ": expected a name before the options";
        return false;
    }
    // A repeated option replaces the earlier one's list instead of adding to it.
    options->clear();
    while (colon != std::string::npos) {
        size_t next = text.find(':', colon + 1);
        std::string pair =
            text.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
        // The first = splits the pair, so a value may itself hold = but no colon, and may be
        // empty. A trailing colon leaves an empty pair, which is refused.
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
    // At most 999999999999999999, which fits a signed 64-bit integer too: the cast in parse_limit
    // relies on that.
    return parse_decimal(text, value, 18);
}

// The longest --duration: its milliseconds, and its nanoseconds on the clock that times it,
// stay far inside 64 bits.
constexpr uint64_t longest_duration_s = 1000000000;

// Seconds with up to three decimals, as milliseconds; 0 only where `zero` allows it.
bool parse_seconds(const std::string& text, uint64_t* ms, bool zero = false) {
    // Worked through: "0.25" gives seconds 0 and thousandths 25, which one round of padding makes
    // 250, so 250 ms.
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    uint64_t seconds = 0;
    uint64_t thousandths = 0;
    // Either side of the point may be missing, as in ".5" or "5.", but not both: "." and the empty
    // text are refused.
    if (whole.empty() ? fraction.empty() : !parse_count(whole, &seconds))
        return false;
    if (fraction.size() > 3 || (!fraction.empty() && !parse_count(fraction, &thousandths)))
        return false;
    // Tested before the padding, as it matters only whether thousandths is 0: the longest duration
    // itself passes, with nothing but zeros after the point.
    if (seconds > longest_duration_s || (seconds == longest_duration_s && thousandths != 0))
        return false;
    for (size_t i = fraction.size(); i < 3; ++i)
        thousandths *= 10;
    *ms = seconds * 1000 + thousandths;
    return *ms != 0 || zero;
}

bool parse_limit(const std::string& text, decode_options* options, std::string* error) {
    size_t equals = text.find('=');
    int found = timing_name_of(std::string_view(text).substr(0, equals));
    uint64_t ns = 0;
    // The test for a missing = must come before the parse: npos + 1 is 0, and substr would then
    // hand the whole text to parse_count.
    if (found < 0 || equals == std::string::npos || !parse_count(text.substr(equals + 1), &ns)) {
        *error = "--min-ns " + text + ": expected NAME=NS with NAME one of " +
                 timing_name_list(false) + " and NS a whole number of nanoseconds";
        return false;
    }
    // 0 is a limit that was given; options_parse marks the names without one by -1, which
    // parse_count cannot yield because it takes no sign.
    options->min_ns[found] = static_cast<int64_t>(ns);
    return true;
}

// What each option does with its value ("" for an option that takes none). Returns false
// with the reason in `error`.
using option_action = bool (*)(const std::string& value, decode_options* options,
                               std::string* error);

bool take_help(const std::string&, decode_options* options, std::string*) {
    options->help = true;
    return true;
}

bool take_version(const std::string&, decode_options* options, std::string*) {
    options->version = true;
    return true;
}

bool take_format(const std::string& text, decode_options* options, std::string* error) {
    if (!split_name_and_options(text, "--format", &options->sigrok_format, &options->format_options,
                                error))
        return false;
    options->format_given = true;
    // A name that format_by_name does not know is not an error here: it is taken for one of
    // libsigrok's own formats.
    if (!format_by_name(options->sigrok_format, &options->format))
        options->format = capture_format::sigrok;
    // Judged after the format is settled, since only the formats marked sigrok may have KEY=VALUE
    // pairs.
    if (!format_info(options->format).sigrok && !options->format_options.empty()) {
        *error = "--format " + text + ": format " + options->sigrok_format + " takes no options";
        return false;
    }
    return true;
}

bool take_rate(const std::string& text, decode_options* options, std::string* error) {
    if (parse_rate(text, &options->samplerate))
        return true;
    *error = "--samplerate " + text +
             ": expected a rate above 0 in hertz, such as 1000000, 24M or 24MHz";
    return false;
}

bool take_port_base(const std::string& text, decode_options* options, std::string* error) {
    // port_base holds a default from the start, so a flag of its own tells check_combination that
    // the option was used.
    options->port_base_given = true;
    if (port_base_read(text.c_str(), &options->port_base) == port_base_valid)
        return true;
    *error = "--port-base " + text + ": expected " + port_base_form;
    return false;
}

bool take_line(const std::string& text, const char* option, channel_choice* choice,
               std::string* error) {
    if (channel_choice_parse(text, choice, error))
        return true;
    *error = std::string(option) + " " + text + ": " + *error;
    return false;
}

// --ce, --cl and --di share one flag: whichever is given, check_combination refuses it beside
// --lines, in either order.
bool take_ce(const std::string& text, decode_options* options, std::string* error) {
    options->line_options_given = true;
    return take_line(text, "--ce", &options->map.ce, error);
}

bool take_cl(const std::string& text, decode_options* options, std::string* error) {
    options->line_options_given = true;
    return take_line(text, "--cl", &options->map.cl, error);
}

bool take_di(const std::string& text, decode_options* options, std::string* error) {
    options->line_options_given = true;
    return take_line(text, "--di", &options->map.di, error);
}

// "auto", or "CE,CL,DI" as --ce, --cl and --di take them ("5,~2,0"): what the decoder says
// when it found the lines, to decode the same way again.
bool take_lines(const std::string& text, decode_options* options, std::string* error) {
    options->lines_given = true;
    options->lines_auto = text == "auto";
    if (options->lines_auto)
        return true;
    channel_choice* choices[3] = {&options->map.ce, &options->map.cl, &options->map.di};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // "5,~2,0" is cut at positions 1 and 4 into "5", "~2" and "0"; for the last, comma is npos
        // and the oversized count makes substr run to the end.
        size_t comma = text.find(',', start);
        // A comma must follow each of the first two names and none the third, so two names or four
        // are refused. The message below replaces channel_choice_parse's own.
        if ((i < 2) != (comma != std::string::npos) ||
            !channel_choice_parse(text.substr(start, comma - start), choices[i], error)) {
            *error = "--lines " + text +
                     ": expected auto, or CE,CL,DI as channel names or "
                     "numbers, such as 5,~2,0";
            return false;
        }
        start = comma + 1;
    }
    return true;
}

bool take_svg(const std::string& path, decode_options* options, std::string*) {
    options->svg_panel = path;
    return true;
}

bool take_text(const std::string& path, decode_options* options, std::string*) {
    options->text_panel = path;
    return true;
}

bool take_json(const std::string& path, decode_options* options, std::string*) {
    options->json = path;
    return true;
}

bool take_expect(const std::string& path, decode_options* options, std::string*) {
    options->expect = path;
    return true;
}

// The split refuses an empty name, so a non-empty driver means that live capture was asked for;
// check_combination relies on it.
bool take_driver(const std::string& text, decode_options* options, std::string* error) {
    return split_name_and_options(text, "--driver", &options->driver, &options->driver_options,
                                  error);
}

// 0 has to be refused: a duration_ms of 0 means no --duration to check_combination. take_samples
// does the same for its count.
bool take_duration(const std::string& text, decode_options* options, std::string* error) {
    if (parse_seconds(text, &options->duration_ms))
        return true;
    *error = "--duration " + text + ": expected a time in seconds above 0 and at most " +
             std::to_string(longest_duration_s) + ", such as 5 or 0.25";
    return false;
}

bool take_run(const std::string& command, decode_options* options, std::string* error) {
    options->run = command;
    // An empty command has to be refused, since an empty run is how check_combination knows that
    // --run was not given.
    if (!command.empty())
        return true;
    *error = "--run: expected a command";
    return false;
}

// Unlike --duration, this takes 0: the third argument allows it, and after_not_given, not 0, marks
// the option as absent.
bool take_after(const std::string& text, decode_options* options, std::string* error) {
    if (parse_seconds(text, &options->after_ms, true))
        return true;
    *error = "--after " + text + ": expected a time in seconds, at most " +
             std::to_string(longest_duration_s) + ", such as 0.5 or 2";
    return false;
}

// --run's help: its waits.
std::string run_waits() {
    return std::to_string(run_first_sample_ms / 1000) + " s";
}

// Seconds with one decimal, cut and not rounded: 1250 ms would read 1.2.
std::string after_default() {
    return std::to_string(run_after_default_ms / 1000) + "." +
           std::to_string(run_after_default_ms % 1000 / 100);
}

bool take_samples(const std::string& text, decode_options* options, std::string* error) {
    if (parse_count(text, &options->samples) && options->samples != 0)
        return true;
    *error = "--samples " + text + ": expected a whole number above 0";
    return false;
}

// "vcd, sr (sigrok session), ..., or another of libsigrok's input formats"
std::string format_names() {
    std::string text;
    for (const capture_format_info& info : capture_formats()) {
        // The entry without an id stands for the formats left to libsigrok. As the others each add
        // a comma after themselves, the sentence reads right only with this one last.
        if (info.id == nullptr) {
            text += std::string("or another of ") + info.description;
            continue;
        }
        text += info.id;
        if (info.description != nullptr)
            text += std::string(" (") + info.description + ")";
        text += ", ";
    }
    for (const capture_format_info& info : capture_formats())
        if (!format_built(info))
            return text + " (this build reads " + format_built_list() +
                   "; the others are read through libsigrok, by the Linux build)";
    return text;
}

// Begins inside a parenthesis: the table's help opens it just before {}, and the text here closes
// it after the list of port traces. Change the two together.
std::string port_base_help() {
    return format_port_trace_list() + ") that names none (default 0x378; the virtual chip's " +
           "access log names any other itself): " + port_base_form + ", as " + port_base_setting +
           " takes";
}

std::string described_timing_names() {
    return timing_name_list(true);
}

// One row of option_table: what getopt_long must know, what the help prints and what to do with
// the value. A row's place gives both its getopt_long code and its position in the help, so rows
// can be moved without touching the parser.
struct option_entry {
    const char* name;
    char short_name;   // 0: none
    const char* value; // what the help calls its value; null for an option that takes none
    // The help, with "{}" standing for what `help_part` gives.
    const char* help;
    // Called when the help is printed, so that lists and defaults come from the code that defines
    // them; null when the help has no {}.
    std::string (*help_part)();
    option_action action;
    // The help's heading before this option ("" for none but the blank line); null: the section
    // goes on.
    const char* section;
};

// In the order of the help.
const option_entry option_table[] = {
    {"format", 'I', "NAME[:KEY=VALUE]...",
     "{}; KEY=VALUE are libsigrok's options for its formats (sigrok-cli -I NAME --show lists "
     "them)",
     format_names, take_format,
     "Input (FILE - is standard input; the format is told from the content unless given):"},
    {"samplerate", 'r', "RATE", "samples per second for {}, and live capture (1000000, 24M, 24MHz)",
     format_rate_list, take_rate, nullptr},
    {"port-base", 0, "BASE", "the chip's port's base in a port trace ({}", port_base_help,
     take_port_base, nullptr},
    {"lines", 0, "CE,CL,DI",
     "the three lines at once (5,~2,0), or auto: found among the capture's channels, as they "
     "are by default when none is given and the capture has no channels named CE, CL and DI",
     nullptr, take_lines,
     "Lines (a channel name or number; a leading ~ for a line that arrives inverted):"},
    {"ce", 0, "CHANNEL", "chip enable (default CE; D2 in a port trace)", nullptr, take_ce, nullptr},
    {"cl", 0, "CHANNEL", "clock (default CL; D1 in a port trace)", nullptr, take_cl, nullptr},
    {"di", 0, "CHANNEL", "data (default DI; D0 in a port trace)", nullptr, take_di, nullptr},
    {"min-ns", 0, "NAME=NS",
     "a lower limit; a narrower figure is an anomaly of its transfer. NAME is one of {}. "
     "Repeatable; without limits the narrowest figures are reported.",
     described_timing_names, parse_limit,
     "Timing (captures with a time base: a sample rate or a VCD time scale):"},
    {"svg", 0, "FILE",
     "the display memory and control fields as SVG, at the end (live, also while it runs, up to "
     "4 times a second)",
     nullptr, take_svg, "Output:"},
    {"text", 0, "FILE", "the same as text", nullptr, take_text, nullptr},
    {"json", 0, "FILE",
     "one JSON object per transfer; - for standard output, in place of the transfer log", nullptr,
     take_json, nullptr},
    {"expect", 0, "LOG",
     "compare the transfers with LOG, the virtual chip's transfer log (VCHIP_TRANSFERS) for the "
     "same entries, positions aside; the exit status is then 0 when they are the same, 1 when "
     "not",
     nullptr, take_expect, nullptr},
    {"driver", 0, "NAME[:KEY=VALUE]...",
     "a libsigrok driver (fx2lafw, demo, ...) with its options, for example fx2lafw:conn=1.5; "
     "decodes while capturing",
     nullptr, take_driver, "Live capture:"},
    {"duration", 0, "SECONDS", "capture this long (default: until Ctrl+C)", nullptr, take_duration,
     nullptr},
    {"samples", 0, "N", "capture this many samples", nullptr, take_samples, nullptr},
    {"run", 0, "COMMAND",
     "once the analyser delivers samples (waiting up to {}), run COMMAND with /bin/sh -c (the "
     "tool with its entries; LC75824_DECODE_SAMPLES holds the samples received by then), and "
     "stop the capture --after its end; exit status 2 when it fails or outlasts the capture",
     run_waits, take_run, nullptr},
    {"after", 0, "SECONDS", "with --run, capture this long after the command ends (default {})",
     after_default, take_after, nullptr},
    {"help", 'h', nullptr, "this text", nullptr, take_help, ""},
    {"version", 0, nullptr, "the version", nullptr, take_version, nullptr},
};

// The help's column, and its width.
constexpr size_t help_column = 23;
constexpr size_t help_width = 88;

// "  -I, --format NAME[:KEY=VALUE]..."
std::string synopsis_of(const option_entry& entry) {
    std::string text = "  ";
    if (entry.short_name != 0)
        text += std::string("-") + entry.short_name + ", ";
    text += std::string("--") + entry.name;
    if (entry.value != nullptr)
        text += std::string(" ") + entry.value;
    return text;
}

// The option's synopsis, and its help from the help column on, in words wrapped at the width
// (on a line of its own after a synopsis that reaches the column).
void put_option(std::FILE* out, const option_entry& entry) {
    std::string help = entry.help;
    if (size_t at = help.find("{}"); at != std::string::npos && entry.help_part != nullptr)
        help.replace(at, 2, entry.help_part());
    std::string line = synopsis_of(entry);
    // Two spaces must remain between synopsis and help. "  --cl CHANNEL" has 14 characters and
    // shares its line; "  -r, --samplerate RATE" has 23, so with the two it passes the column and
    // is printed alone.
    if (line.size() + 2 > help_column) {
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    line.resize(help_column, ' ');
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find(' ', start);
        std::string word = help.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? help.size() : end + 1;
        // A line no longer than the column holds no word yet. The first word is put there whatever
        // its length, since breaking before it would only print a blank line.
        if (line.size() > help_column && line.size() + 1 + word.size() > help_width) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(help_column, ' ');
        }
        line += (line.size() > help_column ? " " : "") + word;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

// getopt_long reports a long option by its place in the table, past every character.
constexpr int long_base = 256;

// The table as getopt_long takes it. The short options start with "-" (the capture is
// returned where it stands, as option 1) and ":" (a missing value is told from an unknown
// option).
struct getopt_tables {
    std::string shorts = "-:";
    std::vector<option> longs;
};

// For this table the short options come out as "-:I:r:h", and the long ones carry the codes 256
// for --format, 257 for --samplerate and so on.
getopt_tables tables_of_options() {
    getopt_tables tables;
    for (const option_entry& entry : option_table) {
        int place = static_cast<int>(&entry - option_table);
        bool takes_value = entry.value != nullptr;
        tables.longs.push_back({entry.name, takes_value ? required_argument : no_argument, nullptr,
                                long_base + place});
        if (entry.short_name != 0) {
            tables.shorts.push_back(entry.short_name);
            if (takes_value)
                tables.shorts.push_back(':');
        }
    }
    // getopt_long finds the end of the array by this entry of zeros.
    tables.longs.push_back({nullptr, 0, nullptr, 0});
    return tables;
}

const option_entry* entry_of(int code) {
    if (code >= long_base)
        return &option_table[code - long_base];
    // Rows without a short name hold 0, which getopt_long does not return here, since every long
    // option's code is 256 or more.
    for (const option_entry& entry : option_table)
        if (entry.short_name == code)
            return &entry;
    return nullptr;
}

// The option getopt_long refused, as it was written: "-x", "--fast".
std::string refused_option(char** argv, int code) {
    // optopt is the letter of a refused short option, 0 for an unknown long one and the table's
    // code for a long one that lacks its value.
    if (code != 0 && code < long_base)
        return std::string("-") + static_cast<char>(code);
    // getopt_long has already stepped past the argument, so it stands just before optind;
    // "--fast=3" is reported as "--fast".
    std::string written = argv[optind - 1];
    return written.substr(0, written.find('='));
}

// Called for captures among the options and for those after "--". have_input records the first
// one, as an empty path cannot show whether a capture was given.
bool take_input(const char* path, bool* have_input, decode_options* options, std::string* error) {
    if (*have_input) {
        *error = std::string("one capture at a time: ") + options->input + " and " + path;
        return false;
    }
    options->input = path;
    *have_input = true;
    return true;
}

// --after's value until it is given.
constexpr uint64_t after_not_given = UINT64_MAX;

// What the options cannot do together.
bool check_combination(const decode_options& options, bool have_input, std::string* error) {
    if (options.help || options.version)
        return true;
    // This test and the next leave exactly one source, a file or a driver. The later ones may
    // therefore take an empty driver to mean a file.
    if (!options.driver.empty() && have_input) {
        *error = "--driver captures live: give no file with it";
        return false;
    }
    if (options.driver.empty() && !have_input) {
        *error = "no capture given";
        return false;
    }
    if (!options.driver.empty() && options.port_base_given) {
        *error = "--port-base is for port traces (" + format_port_trace_list() + ")";
        return false;
    }
    if (options.driver.empty() && (options.duration_ms != 0 || options.samples != 0)) {
        *error = "--duration and --samples are for live capture (--driver)";
        return false;
    }
    if (options.driver.empty() && !options.run.empty()) {
        *error = "--run runs its command during a live capture: give --driver with it";
        return false;
    }
    if (options.lines_given && options.line_options_given) {
        *error = "--lines gives the three lines: give no --ce, --cl or --di with it";
        return false;
    }
    // Compares with the marker, so --after 0 without --run is refused too; the default must not
    // have been filled in yet.
    if (options.run.empty() && options.after_ms != after_not_given) {
        *error = "--after is for --run";
        return false;
    }
    return true;
}

} // namespace

void options_usage(std::FILE* out) {
    std::fputs(usage_head, out);
    for (const option_entry& entry : option_table) {
        // An empty section prints a blank line alone, a heading a blank line and itself; a null
        // one adds nothing.
        if (entry.section != nullptr)
            std::fprintf(out, "\n%s%s", entry.section, *entry.section != 0 ? "\n" : "");
        put_option(out, entry);
    }
}

bool options_parse(int argc, char** argv, decode_options* options, std::string* error) {
    *options = {};
    options->port_base = first_port_base;
    for (int64_t& limit : options->min_ns)
        limit = -1;
    options->after_ms = after_not_given;
    getopt_tables tables = tables_of_options();
    bool have_input = false;
    // 0 starts getopt_long afresh (the tests parse many command lines); it reports, not prints.
    optind = 0;
    opterr = 0;
    for (;;) {
        int code = getopt_long(argc, argv, tables.shorts.c_str(), tables.longs.data(), nullptr);
        if (code == -1)
            break;
        // A plain argument, returned in its place because of the leading "-" in the short options;
        // a lone "-" comes this way too.
        if (code == 1) {
            if (!take_input(optarg, &have_input, options, error))
                return false;
            continue;
        }
        // '?' and ':' report a refusal and are no option's code, so they must not reach entry_of.
        const option_entry* entry = code == '?' || code == ':' ? nullptr : entry_of(code);
        if (entry == nullptr) {
            std::string written = refused_option(argv, optopt);
            *error =
                code == ':' ? "option " + written + " needs a value" : "unknown option " + written;
            return false;
        }
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        if (!entry->action(optarg != nullptr ? optarg : "", options, error))
            return false;
    }
    // After "--", captures only.
    for (; optind < argc; ++optind)
        if (!take_input(argv[optind], &have_input, options, error))
            return false;
    if (!check_combination(*options, have_input, error))
        return false;
    // Only after check_combination, which needs the marker to tell a given --after from the
    // default.
    if (options->after_ms == after_not_given)
        options->after_ms = run_after_default_ms;
    return true;
}
