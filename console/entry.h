// Reading the operator's decimal entries.
//
// An entry is read the way "%d" reads one: white space (line ends included) is skipped, an
// optional sign is taken, and the digits after it; whatever follows stays for the next entry.
// Unlike "%d", a number outside the range of int is refused rather than undefined.
//
// The input's bytes are read here, a block at a time, never waiting for more than the system
// has ready (a typed line is taken as soon as it is typed), and a wait for them is cut short
// by an ending (see ending.h). Only one input is read per session.
#pragma once

#include <cstdio>

enum entry_result {
    entry_read,     // *value holds the entry
    entry_rejected, // not a decimal int: *value is unchanged and the rest of the line discarded
    entry_end,      // end of input before any entry, or an ending cut the wait short
    entry_failed,   // the input could not be read (entry_error says why); ends as entry_end
    entry_utf16,    // the input is UTF-16 (entry_start says which), which is never read
};

entry_result read_entry(std::FILE* in, int* value);

// How the input starts. Windows editors save scripts with a byte order mark: the UTF-8 one
// (EF BB BF) is skipped, as nothing the operator typed; the UTF-16 ones (FF FE, FE FF) mean a
// text this tool cannot read, since every other byte is 0. Only the very start counts: a later
// 0xEF is an entry like any other. Looks at most once per session (later calls give the same
// answer) and reads only as far as it must to tell: one byte unless that is EF, FF or FE.
enum input_start {
    start_plain,
    start_utf16_le,
    start_utf16_be,
};
input_start entry_start(std::FILE* in);

// Whether the input's first bytes can be looked at without waiting for anyone: a regular file,
// as a script redirected into the tool is.
bool entry_input_is_file(std::FILE* in);

// The errno of the read that failed (entry_failed), 0 if none did.
int entry_error();

// Back to the state at process start: nothing read yet, the start not looked at.
void entry_reset();
