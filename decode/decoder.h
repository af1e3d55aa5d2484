// The decoder: a capture (or a live acquisition) read by its reader and fed, line state by line
// state, to the chip model, whose transfer log goes to standard output; the timing of the
// lines is measured alongside; JSON and panels on request; a summary on standard error.
//
// The log names the unit of the capture's positions: "samples 80-659" for sampled captures
// (from 0, so sample n is at n / rate), "ns 27000-220000" for a VCD (its time stamps times its
// time scale; ps or fs for a scale finer than a whole ns, bare "time units" without one),
// "writes 27-220" for port traces, as the virtual chip counts them. "end after N" is where
// the capture ends, in the same unit: the number of samples, the last time, the last write.
// Only a port trace's end line counts ignored accesses; its summary also counts the data writes
// its control bit 5 kept from the chip, as the virtual chip does.
#pragma once

#include "options.h"

// Runs the whole decode. Returns the exit status: 0 with no anomaly, 1 with anomalies (the
// chip's or timing limits'), 2 when the input could not be read to its end or an output
// failed (after decoding what came before the fault).
int decoder_run(const decode_options& options);
