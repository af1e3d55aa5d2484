// How a capture's positions appear in the transfer log: the unit named and the factor from the
// reader's positions to the log's. Used by the decoder and by what checks it.
#pragma once

#include "capture.h"
#include "chipmodel/transfer_log.h"

#include <cstdint>

// The reader's positions times `scale`, in `units`.
struct log_positions {
    transfer_log_units units;
    uint64_t scale;
};

// Writes as the virtual chip counts them; samples as they are; a VCD's time stamps in ns when
// its time scale is a whole number of ns, else in the finer ps or fs it is a whole number of,
// so that every position is exact; bare time stamps in a VCD that gives no time scale.
log_positions log_positions_of(const capture_header& header);
