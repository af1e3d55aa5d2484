// Loading a port-I/O library the way the tool loads it: through the loader's safe search, and
// with the library's say whether it accepts the load. Used by port_open, and by the tests and the
// benchmark that must load a port library exactly as the tool does.
#pragma once

#include "platform/loader.h"

// Loads `file_name` with load_library_safely. A library that exports INPOUT32_ATTACH_NAME (see
// portlib/inpout32.h) is then asked whether it accepts the load; a refusal releases it again.
// Returns the library, or null when it could not be loaded or refused. A library that could not
// be loaded is said in one line on standard error: the file looked for, where, and the system's
// reason (loader_load_failure). A refusal through the hook adds nothing: the library has said
// why itself (on Windows, where DllMain refuses, the system's reason is all there is to say).
HMODULE port_library_load(const char* file_name);

// The export `name` of `library`, or null, which is said in one line on standard error naming
// the library's file and the system's reason.
FARPROC port_library_export(HMODULE library, const char* name);
