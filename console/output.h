// Console output buffering.
//
// Output is held in one buffer and written out only when input is about to be awaited (and at
// exit), so a transfer's trace costs no system call per line change and every prompt is on the
// screen before the tool waits for the answer.
//
// A failed write does not stop the session: the operator's entries still drive the port, which
// is the point of the tool. The first failure is kept so that the end of the run can report it.
#pragma once

#include <cstddef>

// The buffer's size: far more than all a single command prints between two entries (two
// transfers, the status line and the menu come to about 1.1 KiB), so each entry costs one write.
constexpr size_t output_capacity = 8192;

// Call once, before anything is printed. Also forgets any earlier write failure.
void output_begin();

// Writes out the buffered text; call before every read of standard input. When the write fails
// the text is dropped and, if it is the first failure since output_begin, its errno is kept.
void output_flush();

// The errno of the first failed write since output_begin, 0 when every write succeeded.
int output_error();

// Says the first failed write on standard error, once ("lc75824-test: standard output: ..."),
// unless it was the reader going away, which is an ending (ending.h) and said nothing about.
// Returns true when it said one, so that the run ends with status 1; later calls say nothing.
bool output_report_failure();
