// Ending a session from outside: on POSIX the signals SIGINT (Ctrl+C), SIGTERM, SIGHUP (the
// terminal closed) and SIGPIPE (standard output's reader gone); on Windows the console events
// of Ctrl+C, Ctrl+Break and closing the window.
//
// Being killed on the spot could leave the chip selected (CE high: it would take whatever the
// lines do next as data) and the port library's files incomplete. So the handler only notes the
// ending; the console lets the transfer under way finish, stops before it reads the next entry,
// releases the port library and ends with ending_status(). A wait for input is cut short on
// POSIX. On Windows, where a read cannot be cut short everywhere, an ending that comes while the
// tool waits for an entry is carried out by the handler itself: nothing is under way then, so it
// releases the port library and ends the process with ending_status().
#pragma once

#include <cstdint>

// Starts catching the endings. Any the process was started with ignored (as under nohup) stay
// ignored.
void ending_begin();

// Whether an ending has been noted.
bool ending_requested();

// The exit status for the ending noted: 128 + the signal's number on POSIX (as a shell reports a
// program killed by it), STATUS_CONTROL_C_EXIT on Windows.
int ending_status();

// Ends the process by the signal noted, as that signal at its default action would have. A shell
// sent Ctrl+C while it runs the tool from a script ends the script only if the tool died of the
// signal; after one that exited with 130 it goes on with the next command. Call once the port
// library is released and the output written. Returns, for the caller to exit with
// ending_status(), when there is nothing to end by: no ending noted, SIGPIPE ignored at start
// (the reader gone was learnt of from a write), and always on Windows, whose status already says
// Ctrl+C.
void ending_finish();

// Takes a failed write to standard output for what it may mean: on POSIX, EPIPE is the reader
// gone, an ending like SIGPIPE (which a process started with SIGPIPE ignored gets instead).
// Returns true when the error was taken as an ending, to be ended silently.
bool ending_from_write_error(int error);

// Waits until descriptor `fd` has bytes to read (or its end, or an error, for the read to
// report). Returns false, at once or as soon as it comes, when an ending is noted. On true, call
// ending_wait_over once the read that follows has returned: on Windows the wait lasts until then,
// and an ending in it ends the process.
bool ending_wait_readable(int fd);

// How a wait with a time limit ended.
enum wait_result : uint8_t {
    wait_readable,  // as ending_wait_readable's true: read, then call ending_wait_over
    wait_timed_out, // nothing came within the time
    wait_ended,     // an ending was noted
};

// As ending_wait_readable, for at most `milliseconds`. Where the read itself is no wait that a
// time can bound (Windows), bytes are looked for without taking them: in a pipe, at the console
// (a key other than a character, such as the release of the Enter just read, is taken and
// dropped); any other input, and a pipe that cannot be looked into (under Wine, a pipe of the
// Unix shell's), is taken as readable, and the read that follows is the wait. On Windows an
// ending in this wait ends the process, as in ending_wait_readable's.
wait_result ending_wait_readable_within(int fd, uint32_t milliseconds);

// For a run that holds the chip's lines high while it waits (the line walk): an ending carried
// out from a wait by the Windows handler first writes 0 to the data register, as the main flow
// would before releasing the port library. Nothing to do on POSIX, where the main flow ends.
void ending_lower_lines_at_end();

// The read after ending_wait_readable has returned: a command may run again. On Windows, when an
// ending came during the read, the handler is ending the process and this never returns.
void ending_wait_over();

// Call when a read of descriptor `fd` gave nothing (its end, or an error). A console read that
// Ctrl+C cuts short returns before Windows has run the handler, in a thread of its own; this
// gives the handler that moment, so that the ending is seen for what it is rather than as the
// end of the input. Nothing to wait for on POSIX, where the handler has run when the read
// returns.
void ending_settle(int fd);

// Back to the state at process start: no ending noted, the handlers of process start, the lines
// left as they are at an ending.
void ending_reset();
