// The transfer log: one line per transfer the chip saw, then a closing summary.
//
//   transfer 2, writes 247-439: address 0x41, 64 bits, DD 0, display 00 ff 00 00 00 00 0,
//     fixed 0, control 0x20 (port count 0, bit 5 1, second flag 0, osc stop 0): latched
//   transfer 3, writes 466-655: address 0x41, 63 bits: not latched; bit count not 64
//   end after 655 writes: 3 transfers, 2 latched; anomalies: bit count not 64 (1); ignored
//     accesses: 0
// (each entry is one line). The positions ("writes 247-439") are the states' numbers in the
// unit the feeder names: a capture's log reads "transfer 2, samples 247000-439000: ..." and
// "end after 655000 samples: ...; anomalies: ...", with no count of ignored accesses. The display
// bits are shown as the bytes that carry them: byte i holds D(8i+1) in bit 0 up to D(8i+8) in bit
// 7; the last holds D49..D52 as one hex digit. Fields are shown only for a transfer of exactly 64
// bits; the control fields only for DD 0. After the result come the transfer's anomalies, if any. A
// line starting "no transfer" lists anomalies that no transfer followed.
#pragma once

#include "chip.h"
#include "outputs/output_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the feeder's numbers count, in the log's words.
struct transfer_log_units {
    const char* many; // "writes 27-220", "end after 220 writes"
    const char* one;  // "no transfer, up to write 220"
    // Whether the end line gives the count of accesses to no register: only a port's
    // accesses have such a count.
    bool ignored_accesses;
};
// Data-register writes, as the virtual chip and a port trace number them.
constexpr transfer_log_units transfer_log_writes = {"writes", "write", true};

// One run's log: its file and the units its positions are in. Each entry reaches the file when
// its transfer ends, so the log can be followed live.
struct transfer_log {
    output_file file;
    transfer_log_units units;
};

// Creates (or empties) the log file, registered in `outputs`; `label` names the output in
// messages (the setting or option that asked for it). Returns false after a message on standard
// error.
bool transfer_log_open(transfer_log* log, output_registry* outputs, const char* label,
                       const char* path, const transfer_log_units& units);
// Writes the log to a stream already open (standard output, say), shown as `name` in messages;
// closing the log then flushes the stream but leaves it open.
void transfer_log_use(transfer_log* log, output_registry* outputs, std::FILE* stream,
                      const char* label, const char* name, const transfer_log_units& units);
bool transfer_log_on(const transfer_log& log);
// The full path of the log, for messages; empty while it is off.
const char* transfer_log_path(const transfer_log& log);

void transfer_log_transfer(transfer_log* log, const chip_transfer& transfer);

// Room for the longest line: the fixed texts, every number at its widest and every anomaly.
constexpr size_t transfer_log_line_max = 1024;
// The entry the log writes for `transfer` with its positions in `units`, without its line end,
// at `out`; returns its end.
char* transfer_log_entry(char* out, const chip_transfer& transfer, const transfer_log_units& units);

// Writes the summary of what the chip saw (`memory`), with `ignored_accesses`, the count of
// accesses to no register, when the log's units count them, and closes. Harmless when the log
// is off.
void transfer_log_close(transfer_log* log, const chip_memory& memory, uint64_t ignored_accesses,
                        const char* after_anomalies);
