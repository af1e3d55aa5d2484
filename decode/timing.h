// The timing of the serial input, measured on the line states of a capture with a time base:
// the figures of timing_name. Edges already present in the capture's first state are its start, not
// edges, and start no measurement. Within one state a CE edge comes before a CL edge, as for the
// chip.
//
// Each figure keeps its narrowest value. With a lower limit for a figure, each measurement
// below it is a breach, attributed like the chip's anomalies: to the transfer in progress when
// the measurement completes, or, with CE low, to the next transfer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The timing figures a limit can be set for, in the order they are reported. Their names
// (cl-high, ...) are in timing.cpp's table.
enum timing_name : int {
    timing_cl_high,  // CL rise to the next CL fall
    timing_cl_low,   // CL fall to the next CL rise
    timing_di_setup, // the last DI change before a CL rise, to the rise (0 when DI changes with it)
    timing_di_hold,  // a CL rise to the next DI change
    timing_ce_setup, // CE rise to the first CL rise with CE high
    timing_ce_hold,  // the last CL rise with CE high, to CE fall
};
constexpr int timing_names = 6;

// "cl-high", ... for each timing_name; "?" for another number.
const char* timing_name_text(int name);
// The timing_name called `text`; -1 for none.
int timing_name_of(std::string_view text);
// The names in order, "cl-high, cl-low, ..."; with `described`, each group of them followed by
// what it measures: "cl-high, cl-low (clock pulse widths), ...".
std::string timing_name_list(bool described);

struct timing_figure {
    bool seen;
    uint64_t positions; // the narrowest width, in the capture's positions
    uint64_t at;        // position where that measurement completed
    uint32_t transfer;  // the transfer it belongs to
};

// The breaches of one limit within one transfer.
struct timing_breach {
    int name;           // timing_name
    uint64_t positions; // the narrowest of them
    uint64_t count;
    uint64_t first_at; // position where the first completed
};

// The measurements of one capture. Its fields are the meter's own: use the functions below.
struct timing_meter {
    uint64_t num;
    uint64_t den;
    int64_t limits[timing_names];
    bool limited; // a limit is set
    bool started;
    uint8_t lines;
    uint32_t transfers;
    // The last of each edge, when the capture has shown one.
    bool have_rise, have_fall, have_di, have_ce_rise, rise_since_di, have_rise_in_transfer;
    uint64_t rise, fall, di_change, ce_rise, rise_in_transfer;
    timing_figure narrowest[timing_names];
    timing_breach pending[timing_names];
    timing_breach ended[timing_names];
    uint64_t breaches;
    uint64_t breaches_of[timing_names];
};

// Starts measuring, with `period_num`/`period_den` seconds per position (0/1: no time base,
// then nothing is measured) and `min_ns` the limits (-1 for none).
void timing_begin(timing_meter* meter, uint64_t period_num, uint64_t period_den,
                  const int64_t min_ns[timing_names]);

bool timing_timed(const timing_meter& meter);

// The lines from `position` on.
void timing_lines(timing_meter* meter, uint64_t position, uint8_t lines);

// The breaches of the transfer that the last state's CE fall ended, one entry per limit
// breached, in the order of timing_name; each call takes them.
std::vector<timing_breach> timing_take_ended(timing_meter* meter);
// Breaches no transfer has taken (at the end of the capture); each call takes them.
std::vector<timing_breach> timing_take_pending(timing_meter* meter);

const timing_figure& timing_narrowest(const timing_meter& meter, int name);
// Breaches of all limits, and of the limit of `name`.
uint64_t timing_breaches(const timing_meter& meter);
uint64_t timing_breaches_of(const timing_meter& meter, int name);

// `positions` in nanoseconds, to the capture's resolution: "4000", "41.667".
std::string timing_ns(const timing_meter& meter, uint64_t positions);
// The same to the femtosecond: exact for every VCD time scale and every sample rate whose period
// is a whole number of fs (1, 2, 5, 10, 100 MHz ...: "26011.5"), else rounded to the nearest fs
// (24 MHz: "41.666667").
std::string timing_ns_fine(const timing_meter& meter, uint64_t positions);
