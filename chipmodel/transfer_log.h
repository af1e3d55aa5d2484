// The transfer log: one line per transfer the chip saw, then a closing summary.
//
//   transfer 2, writes 247-439: address 0x41, 64 bits, DD 0, display 00 ff 00 00 00 00 0,
//     fixed 0, control 0x20 (port count 0, bit 5 1, second flag 0, osc stop 0): latched
//   transfer 3, writes 466-655: address 0x41, 63 bits: not latched; bit count not 64
//   end after 655 writes: 3 transfers, 2 latched; anomalies: bit count not 64 (1); ignored
//     accesses: 0
// (each entry is one line). The display bits are shown as the bytes that carry them: byte i
// holds D(8i+1) in bit 0 up to D(8i+8) in bit 7; the last holds D49..D52 as one hex digit.
// Fields are shown only for a transfer of exactly 64 bits; the control fields only for DD 0.
// After the result come the transfer's anomalies, if any. A line starting "no transfer" lists
// anomalies that no transfer followed.
#pragma once

#include "chip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Each entry reaches the file when its transfer ends, so the log can be followed live.
// Creates (or empties) the log file; `label` names the output in messages (the setting or
// option that asked for it). Returns false after a message on standard error.
bool transfer_log_open(const char* label, const char* path);
// Writes the log to a stream already open (standard output, say), shown as `name` in messages;
// closing the log then flushes the stream but leaves it open.
void transfer_log_use(std::FILE* stream, const char* label, const char* name);
bool transfer_log_on();
// The full path of the log, for messages; empty while it is off.
const char* transfer_log_path();

void transfer_log_transfer(const chip_transfer& transfer);

// Room for the longest line: the fixed texts, every number at its widest and every anomaly.
constexpr size_t transfer_log_line_max = 1024;
// The entry the log writes for `transfer`, without its line end, at `out`; returns its end.
char* transfer_log_entry(char* out, const chip_transfer& transfer);

// Writes the summary with `ignored_accesses`, the count of accesses to no register, and
// closes. Harmless when the log is off.
void transfer_log_close(uint64_t ignored_accesses, const char* after_anomalies);
