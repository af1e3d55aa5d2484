#include "streams.h"

void streams_begin() {
    // The C runtime keeps descriptors 0 to 2 for the standard streams even when the process has
    // no such handle, so no file opened later can take their place.
}
