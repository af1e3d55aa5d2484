// lc75824-decode's command line.
#pragma once

#include "capture_format.h"
#include "channels.h"
#include "sigrok_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The timing figures a limit can be set for, in the order they are reported.
enum timing_name : int {
    timing_cl_high,
    timing_cl_low,
    timing_di_setup,
    timing_di_hold,
    timing_ce_setup,
    timing_ce_hold,
};
constexpr int timing_names = 6;

// "cl-high", ... for each timing_name.
const char* timing_name_text(int name);

struct decode_options {
    std::string input; // the capture file; empty with --driver
    bool format_given;
    capture_format format;
    std::string sigrok_format; // libsigrok's name, for csv, binary and other formats
    std::vector<sigrok_option> format_options;
    uint64_t samplerate; // 0: not given
    channel_map map;
    int64_t min_ns[timing_names]; // -1: no limit
    std::string svg_panel;
    std::string text_panel;
    std::string json;   // "-": standard output, in place of the transfer log
    std::string expect; // the virtual chip's transfer log to compare the capture with
    std::string driver; // live capture
    std::vector<sigrok_option> driver_options;
    uint64_t duration_ms; // 0: until stopped
    uint64_t samples;     // 0: no limit
    bool help;
    bool version;
};

// Parses the arguments. Returns false with a message in `error` (to be shown with the usage
// hint, exit status 2).
bool options_parse(int argc, char** argv, decode_options* options, std::string* error);

void options_usage(std::FILE* out);

// "1000000", "24M", "24MHz", "1.5k" as a rate in hertz; false for anything else or 0.
bool parse_rate(const std::string& text, uint64_t* rate);
