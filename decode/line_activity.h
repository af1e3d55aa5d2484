// What the three lines did over a capture, after inversion: whether CE ever rose, and how often
// CL and DI changed. Enough to tell a capture that missed the session, or whose channels are
// not the chip's, from one in which the chip saw no transfer for a reason of its own.
#pragma once

#include "capture.h"

#include <cstdint>
#include <string>

struct line_activity {
    bool seen;           // a state was fed
    bool ce_high;        // CE was high in some state: the chip, which starts low, saw it rise
    uint8_t last;        // the last state's lines
    uint64_t cl_changes; // between states, the first state not counted
    uint64_t di_changes;
};

// The next state, as the chip model is fed it. Once CE rose the counts are told of no capture,
// so that the feed may stop then (line_activity_ce_rose: one test per state).
void line_activity_feed(line_activity* activity, uint8_t lines);

inline bool line_activity_ce_rose(const line_activity& activity) {
    return activity.ce_high;
}

// "CE never rose; CL changed 12 times; DI never changed (low throughout)". `writes`: the
// capture is a port trace, whose states are data-register writes.
std::string line_activity_text(const line_activity& activity, bool writes);

// What to check when CE never rose, naming the channels the lines were taken from: for a
// capture, the channels, the trigger and the probes' ground; for a port trace, that it holds
// the session.
std::string line_activity_advice(const capture_header& header, const capture_lines& lines,
                                 uint8_t inverted);
