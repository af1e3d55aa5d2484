// The one virtual port of the loaded library, for its export layer.
#pragma once

#include "vport.h"

// The port the library's exports drive, detached until its attach.
vport* loaded_port();
