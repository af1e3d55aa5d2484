// lc75824-decode's command line.
#pragma once

#include "channels.h"
#include "readers/capture_format.h"
#include "readers/sigrok_option.h"
#include "timing.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct decode_options {
    std::string input; // the capture file; empty with --driver
    bool format_given;
    capture_format format;
    std::string sigrok_format; // libsigrok's name, for csv, binary and other formats
    std::vector<sigrok_option> format_options;
    uint64_t samplerate; // 0: not given
    bool port_base_given;
    uint16_t port_base; // the chip's port in a port trace that names none
    channel_map map;
    // --lines: auto (find them in the capture), or the three lines at once. Without --lines and
    // without --ce, --cl and --di the lines are found when the capture names none of them.
    bool lines_auto;
    bool lines_given;
    bool line_options_given;      // --ce, --cl or --di
    int64_t min_ns[timing_names]; // -1: no limit
    std::string svg_panel;
    std::string text_panel;
    std::string json;   // "-": standard output, in place of the transfer log
    std::string expect; // the virtual chip's transfer log to compare the capture with
    std::string driver; // live capture
    std::vector<sigrok_option> driver_options;
    uint64_t duration_ms; // 0: until stopped
    uint64_t samples;     // 0: no limit
    std::string run;      // --run: the command to capture, for live capture
    uint64_t after_ms;    // how long the capture goes on after it ends
    bool help;
    bool version;
};

// --run's margin after the command, unless --after gives another, and its longest wait for the
// analyser's first samples.
inline constexpr uint64_t run_after_default_ms = 500;
inline constexpr uint64_t run_first_sample_ms = 10000;

// Parses the arguments. Returns false with a message in `error` (to be shown with the usage
// hint, exit status 2).
bool options_parse(int argc, char** argv, decode_options* options, std::string* error);

void options_usage(std::FILE* out);
