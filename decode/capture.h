// What every capture reader hands to the decoder: the capture's channels and clock once its
// header is read, then the state of the three chip lines at each position where it changes.
//
// A reader knows its file format and nothing of the chip; the decoder knows the chip and
// nothing of file formats. The reader is given the capture_sink it feeds: the decoder, or in
// the reader tests a recorder of what the reader reports.
#pragma once

#include "portmap/port_map.h"

#include <cstdint>
#include <string>
#include <vector>

// What a capture's positions count.
enum class capture_unit {
    samples, // sample numbers, from 0; time = position / sample rate when the rate is known
    writes,  // data-register writes, from 1 (a port trace: the access log, an emulator trace)
    time,    // time stamps (VCD): time = position × the time scale
};

// Channel numbers of the three chip lines. The reader reports their states as the chip's line
// byte (chip_line_di, chip_line_cl, chip_line_ce), exactly as the channels carry them
// (inversion is the decoder's business).
struct capture_lines {
    uint32_t ce;
    uint32_t cl;
    uint32_t di;
    bool operator==(const capture_lines&) const = default;
};

struct capture_header {
    std::vector<std::string> channels; // names by channel number; "" where a channel has none
    capture_unit unit;
    // Seconds per position as a fraction; 0/1 when positions have no time (writes, or samples
    // without a sample rate).
    uint64_t period_num;
    uint64_t period_den;
    // A port trace knows how the chip is wired (portmap/port_map.h): the lines to follow when
    // none are named. Other captures find CE, CL and DI by name.
    bool wired;
    capture_lines wiring;
};

// What a port trace counts beside its positions; nothing for other captures.
struct port_tally {
    uint64_t ignored_accesses; // accesses to no port register
    // Data writes to the chip's port while its control bit 5 made the data lines inputs: they
    // reach no chip, so they make no change, but keep their positions.
    uint64_t undriven_writes;
};

// Where the flags of unknown lines sit in a reported line byte: chip_line_di <<
// capture_unknown_shift for an unknown DI, and so on. Only VCD has unknown values.
inline constexpr int capture_unknown_shift = 4;
inline constexpr uint8_t capture_lines_known = chip_line_di | chip_line_cl | chip_line_ce;
inline constexpr uint8_t capture_lines_all = capture_lines_known | capture_lines_known
                                                                       << capture_unknown_shift;

// What the reader does next, as the sink's next() says it.
enum class capture_next : uint8_t {
    lines,  // report the three channels the sink named through change()
    survey, // report every channel through channel_change()
    stop,   // stop reading: no error of the reader's own, and no end()
};

// What a reader feeds, call by call.
//
// A sink that does not know yet which channels carry the chip's lines (probes on channels the
// user did not name) surveys the capture first: the reader reports every channel, one bit each,
// for as long as the sink asks, and then goes on with the three lines it names, from where it
// stands, in one pass over the capture. A reader that cannot take a channel apart (a VCD vector
// wider than the widest whose bits are channels, a real) leaves it out of the survey; the header
// lists the channels either way.
struct capture_sink {
    // The header is read. Returns false when the decoder cannot follow this capture (a named
    // channel is missing: the sink has said so); the reader then stops without an error of its
    // own. Otherwise `lines` names the channels to report.
    virtual bool begin(const capture_header& header, capture_lines* lines) = 0;

    // Asked once after begin() returned true, and, while it answers survey, again between
    // positions: after the reader reported every channel change at one position and before any
    // at a later one (after each position or each block of them, as often as suits the
    // reader; a port trace knows the wiring and does not ask). lines: `lines` names the three
    // channels (those begin() named, unless a survey found others); from the next position on the
    // reader reports them through change(), their state taken from what it last reported of their
    // channels, so that the first change() comes only when one of them changes. (A VCD line of
    // unknown value at the switch, which the survey reported low, keeps its unknown flag: its
    // first change() may then be the state the sink already has, known.) A sink that never
    // surveys keeps this default.
    virtual capture_next next(capture_lines* lines) {
        (void)lines;
        return capture_next::lines;
    }

    // Surveying: channel `channel` (its number in the header) is at `level` from `position` on.
    // The first calls give every surveyed channel's level at the first position surveyed, the
    // capture's first; later calls come only for a channel whose level changed, at positions
    // that never decrease (several channels changing at one position: a call each, in any
    // order). A value of unknown level (a simulator's x or z) counts as low.
    virtual void channel_change(uint64_t position, uint32_t channel, bool level) {
        (void)position;
        (void)channel;
        (void)level;
    }

    // The three lines at `position`: their values in the chip's line byte, and for a line of
    // unknown value (a simulator's x or z, which a reader reports as 0) its bit shifted up by
    // capture_unknown_shift. The first call gives the state at the capture's first
    // position, whatever it is; later calls come only when the state changed, at increasing
    // positions.
    virtual void change(uint64_t position, uint8_t lines) = 0;

    // The capture ends after `position`, the last position it covers (the last sample, write
    // or time stamp; for a port trace the last write that reached the chip). Called after the
    // last change also when the reader stopped at a fault, and when the capture ended while the
    // sink surveyed.
    virtual void end(uint64_t position, const port_tally& port) = 0;

    // A live capture's reader calls it after each block of samples it delivered, changes or
    // none: the lines may stay still for long while the sink has something to show by then (the
    // decoder's panels). Other readers need not call it.
    virtual void delivered() {}

  protected:
    // A reader never owns its sink.
    ~capture_sink() = default;
};
