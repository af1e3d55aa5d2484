// Reading the operator's decimal entries.
//
// An entry is read the way "%d" reads one: white space (line ends included) is skipped, an
// optional sign is taken, and the digits after it; whatever follows stays for the next entry.
// Unlike "%d", a number outside the range of int is refused rather than undefined.
#pragma once

#include <cstdio>

enum entry_result {
    entry_read,     // *value holds the entry
    entry_rejected, // not a decimal int: *value is unchanged and the rest of the line discarded
    entry_end,      // end of input before any entry: *value is unchanged
};

entry_result read_entry(std::FILE* in, int* value);
