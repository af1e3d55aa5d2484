// The standard streams as the tool finds them at start.
#pragma once

// Gives each of standard input, output and error that the tool was started with closed (as
// `lc75824-test >&-` does) the null device. Otherwise the next file opened, by the port library
// say, would take that descriptor, and the menu text would go into the virtual chip's access log
// or the port device. Call before the port library is loaded.
void streams_begin();
