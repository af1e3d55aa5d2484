// Captures read through libsigrok (libsigrokcxx): the .sr sessions that PulseView and
// sigrok-cli save, and any of libsigrok's input formats (csv, binary, ...), each fed to a
// capture_sink sample by sample, reported only where the three lines change.
//
// Channels are libsigrok's logic channels by index, with their names; positions are sample
// numbers from 0, timed when the capture has a sample rate.
//
// A sink that surveys (capture_sink::next) is given every channel of the header, as far as the
// samples hold them, and asked again after each block of a few thousand samples and at the end
// of each packet; when it names the lines the read goes on from there as a plain one. When it
// stops, a saved session is stopped, a live device as at Ctrl+C, and an input's file is read no
// further: no error, no end().
#pragma once

#include "capture_input.h"
#include "decode/capture.h"
#include "sigrok_option.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A saved session (.sr) into `sink`. Returns false with "<path>: ..." in `error` when libsigrok
// cannot read it; what it delivered before the fault has been reported.
bool sigrok_session_read(const char* path, capture_sink* sink, std::string* error);
// The same for the capture `input`. libsigrok opens a session by name and reads it as an
// archive, moving about in it: a session that comes down a pipe or standard input is copied
// into a temporary file first. Messages name the input.
bool sigrok_session_input_read(capture_input* input, capture_sink* sink, std::string* error);

// `input` through libsigrok's input format `format` with `options` into `sink`. Returns false
// with "<name>: ..." in `error` for an unknown format or option, or what libsigrok refused.
bool sigrok_input_read(capture_input* input, const std::string& format,
                       const std::vector<sigrok_option>& options, capture_sink* sink,
                       std::string* error);

// How far a live acquisition has come, for a watcher on another thread.
struct sigrok_live_progress {
    std::atomic<bool> started{false}; // the device is open and the acquisition started
    std::atomic<uint64_t> samples{0}; // samples received so far, after each packet
};

// A live acquisition: the first device `driver` finds (its scan options, such as conn, and
// device options, such as pattern for the demo driver, among `options`), at `samplerate` when
// not 0, for `limit_samples` samples or `limit_ms` milliseconds when not 0, and until `*stop`
// becomes true (checked every few milliseconds, also while no data arrives). Its `progress`,
// when not null, is kept up to date.
struct sigrok_live {
    std::string driver;
    std::vector<sigrok_option> options;
    uint64_t samplerate;
    uint64_t limit_samples;
    uint64_t limit_ms;
    const std::atomic<bool>* stop;
    sigrok_live_progress* progress;
};

// Feeds `sink` while capturing. Returns false with "driver <name>: ..." in `error` when the
// driver is unknown, finds no device or refuses a setting, or the capture fails; what arrived
// before a fault has been reported and the capture ended there.
bool sigrok_live_read(const sigrok_live& live, capture_sink* sink, std::string* error);
