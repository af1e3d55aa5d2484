// The changes under one time stamp of a VCD are simultaneous, and a simulator with no delays
// writes a DI (or CE) change at the very time stamp where CL falls: the change that the clock's
// fall caused, made after it. The chip model takes one state as one instant, where a DI or CE
// change beside a CL edge is an anomaly, as it must be for an analyser's sample showing both
// (they happened within one sample period, in either order). A time stamp's state with CL
// falling is therefore fed in two: CL's fall first, then the rest.
#pragma once

#include "capture.h"

#include <cstdint>

// For a time-stamped capture going from `before` to `now` (line bytes as a reader reports
// them, unknown flags included): whether CL falls beside another change, and then in `first`
// the state to feed before `now`, CL low and everything else as it was.
inline bool clock_falls_first(uint8_t before, uint8_t now, uint8_t* first) {
    constexpr uint8_t cl = chip_line_cl | chip_line_cl << capture_unknown_shift;
    bool falls = (before & cl) == chip_line_cl && (now & cl) == 0;
    if (!falls || ((before ^ now) & ~cl) == 0)
        return false;
    *first = static_cast<uint8_t>(before & ~cl);
    return true;
}
