#include "loaded_port.h"

namespace {

// The library's entry points are C functions with a fixed signature (Inp32, Out32, the attach
// hook, and the release at unload or at process end: a destructor function on POSIX, DllMain on
// Windows), so none can be handed the port: they all reach the one port of the loaded library
// here. In static storage, so that it is there, value-initialized, before any of them runs and
// still there at the last.
vport port;

} // namespace

vport* loaded_port() {
    return &port;
}
