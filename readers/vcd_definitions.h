// The VCD reader's definitions: the header up to $enddefinitions read into the capture's
// channels (vcd_reader.h says how they are numbered and named) and where each channel's value is.
#pragma once

#include "decode/capture.h"
#include "vcd_scanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcd {

// Where a channel's value is: its code, and for a vector's bit how far it is from the right of
// the vector's value (0 for a 1-bit signal).
struct channel_source {
    std::string code;
    uint32_t offset;
};

// The widest vector whose bits are channels, and how many such bits at most: a file of wide
// vectors would otherwise hold a name per bit, memory in proportion to bits, not to the file.
constexpr uint64_t widest_split = 64;
constexpr size_t most_bits = 1 << 16;

struct definitions {
    capture_header header;
    std::vector<channel_source> sources; // by channel number
    std::vector<std::string> bit_names;  // the vectors' bits, channels after the 1-bit ones
    std::vector<channel_source> bit_sources;
    std::vector<std::string> codes; // every declared code, of any variable
    // The scopes open while the definitions are read: their path ("top.lc75824."), and where
    // each one's name starts in it.
    std::string path;
    std::vector<size_t> scope_starts;
};

// Reads the definitions up to and including "$enddefinitions $end". False with the error set
// (fail) when they are not those of a VCD.
bool read_definitions(scanner* in, definitions* defs);

} // namespace vcd
