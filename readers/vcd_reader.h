// A reader of Value Change Dump files (IEEE 1364) from any tool: GTKWave, simulators,
// PulseView's export, the virtual chip's waveform.
//
// Work is proportional to the file's size, that is to its value changes, never to the time it
// spans: a time stamp is a number, not a count of samples to fill in.
//
// Channels are the 1-bit signals in the order they are declared (as libsigrok and PulseView
// number them), each named by its scope path and reference, for example "lc75824.CE" (a path longer
// than 256 bytes keeps its innermost scopes, after "..."), a bit select written apart
// ("lpt [2]") joined to it ("lpt[2]"). The bits of each vector of up to 64 bits follow them, in
// the order the vectors are declared, each vector's from its left bit to its right one, named
// with their index ("lpt[2]", "lpt[1]", "lpt[0]" for "lpt [2:0]"); wider vectors and reals are
// passed over. Positions are time stamps in the file's time scale; without a $timescale the
// positions carry no time. Values h and 1 read as 1, l and 0 as 0; x, z, u, w and - are unknown,
// reported as such (capture_unknown_shift). A vector's value shorter than the vector is
// extended on the left as IEEE 1364 says: with 0 after a 0 or 1, with x after x, z after z.
// Changes at one time stamp are one change of state.
#pragma once

#include "decode/capture.h"

#include <cstdio>

#include <string>

// Reads `file` (named `path` in messages) and feeds it to `sink`. Returns false with a message
// "<path>:<line>: ..." in `error` when the file is not a readable VCD; what came before the fault
// has been reported, and the capture is ended in any case once the header is read and the sink
// follows it.
bool vcd_read(std::FILE* file, const char* path, capture_sink* sink, std::string* error);
