// The one virtual port of the loaded library, for its export layer.
#pragma once

#include "vport.h"

// The port the library's exports drive, detached until its attach. The library's entry points
// are C functions with a fixed signature (Inp32, Out32, the attach hook, and the release at
// unload or at process end: a destructor function on POSIX, DllMain on Windows), so none can be
// handed the port: they all reach the loaded library's one port here. In static storage, so
// that it is there, value-initialized, before any of them runs and still there at the last; a
// variable rather than a function returning it, so that a register access costs no call more.
extern vport loaded_port;
