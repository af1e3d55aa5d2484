// The operator console's whole run: open the port, initialise the chip, then the menu cycle of
// status line, menu, one entry and one command, until 200 or the end of the input.
#pragma once

#include <cstdio>

// Runs one session reading its entries from `in`, from port_open to port_close. Returns the
// exit status: 0 after 200 or at the end of the input; -1 when the port cannot be opened; 1
// when a standard stream let the session down (a UTF-16 input, a failed write or read); the
// ending's status when a signal or console event ended it (see ending.h).
int console_run(std::FILE* in);

// Puts every piece of the console's process-wide state (entry reading included) back as it is
// at process start, so that one process can run many sessions.
void console_reset();
