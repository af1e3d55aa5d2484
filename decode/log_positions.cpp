/*
 * Picks the log's unit and scale for a capture's positions, trying ns, ps and fs in turn for one
 * that makes the scale whole.
 */
#include "log_positions.h"

#include "readers/wide.h"

log_positions log_positions_of(const capture_header& header) {
    switch (header.unit) {
    case capture_unit::writes: return {transfer_log_writes, 1};
    case capture_unit::samples: return {{"samples", "sample", false}, 1};
    case capture_unit::time: break;
    }
    if (header.period_num == 0)
        return {{"time units", "time unit", false}, 1};
    static const struct {
        uint64_t per_second;
        transfer_log_units units;
    } times[] = {
        {1000000000, {"ns", "ns", false}},
        {1000000000000, {"ps", "ps", false}},
        {1000000000000000, {"fs", "fs", false}},
    };
    for (const auto& time : times) {
        // Multiplied in wide, since a period_num above 18446 times 10^15 passes 64 bits. A period
        // of 1/10^10 s fails in ns and gives 100 ps.
        wide steps = wide{header.period_num} * time.per_second;
        if (steps % header.period_den == 0)
            return {time.units, static_cast<uint64_t>(steps / header.period_den)};
    }
    // Finer than any unit above: no VCD time scale is.
    return {{"time units", "time unit", false}, 1};
}
