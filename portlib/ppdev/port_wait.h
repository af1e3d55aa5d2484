// Waiting for a parallel port that another client of the kernel's parallel-port layer holds.
//
// The kernel names the port's current holder in /proc/sys/dev/parport/parportN/devices/active
// ("none" when the port is free; a ppdev client shows as "ppdevN", the printer driver as "lpN").
// The file cannot be watched for changes, so it is read again every 50 ms.
#pragma once

// Returns at once when port `number` is free or its holder cannot be read. Otherwise says once on
// standard error that `path` is held, by whom, and that Ctrl+C ends the wait, then waits until
// the port is free (true) or a caught signal interrupts the wait (false, after a line saying so).
// An uncaught SIGINT ends the process during the wait, as at any other time.
bool port_wait_until_free(const char* path, int number);
