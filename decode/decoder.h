// The decoder: a capture (or a live acquisition) read by its reader and fed, line state by line
// state, to the chip model, whose transfer log goes to standard output; the timing of the
// lines is measured alongside; JSON and panels on request; a summary on standard error.
//
// The capture's positions are the numbers the log shows as "writes": sample numbers for
// sampled captures (from 0, so sample n is at n / rate), time stamps in the VCD's time scale,
// data-register writes for port traces. "end after N" is where the capture ends: the number
// of samples, the last time stamp, the last write.
#pragma once

#include "options.h"

// Runs the whole decode. Returns the exit status: 0 with no anomaly, 1 with anomalies (the
// chip's or timing limits'), 2 when the input could not be read to its end or an output
// failed (after decoding what came before the fault).
int decoder_run(const decode_options& options);
