// Console output buffering.
//
// Output is held in one buffer and written out only when input is about to be awaited (and at
// exit), so a transfer's trace costs no system call per line change and every prompt is on the
// screen before the tool waits for the answer.
#pragma once

// Call once, before anything is printed.
void output_begin();

// Call before every read of standard input.
void output_flush();
