// --expect LOG: a capture's transfers against the transfer log the virtual chip wrote for the
// same entries, entry by entry: what the chip received of each (address, bit count, DD,
// display bytes, fixed bits, control byte), its result and its anomalies, but not where it lay
// in the capture, which counts samples or time where the virtual chip counts writes. Entries
// that no transfer followed ("no transfer, up to ...: ...") are compared alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One comparison. Its fields are the comparison's own: use the functions below.
struct expect_comparison {
    std::string path;
    std::vector<std::string> expected; // the log's entries, whole
    uint64_t captured;                 // the capture's entries so far
    uint64_t same;                     // how many came before the first difference
    bool differs;
    // At the first difference, each side's entry; empty where that side had no more.
    std::string expected_entry;
    std::string captured_entry;
};

// Reads the log at `path`. Returns false with "<path>: ..." in `error` when it cannot be read
// or holds a line that is no transfer log line.
bool expect_read(const char* path, expect_comparison* comparison, std::string* error);

// The capture's next entry, as the transfer log writes it.
void expect_entry(expect_comparison* comparison, const std::string& entry);

// The capture ended: the log's entries it did not reach are missing.
void expect_end(expect_comparison* comparison);

bool expect_same(const expect_comparison& comparison);

// The outcome for standard error, each line after "<program>: <path>: ": that all N entries
// are the same, or the first difference with both entries; then the counts.
void expect_report(const expect_comparison& comparison, const char* program, std::FILE* out);
