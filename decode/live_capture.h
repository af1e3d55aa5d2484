// Live acquisition from an analyser that libsigrok drives (fx2lafw boards, its demo device),
// fed to a capture_sink as it arrives, until the duration or sample count given is
// reached or the user interrupts (Ctrl+C).
#pragma once

#include "capture.h"
#include "readers/sigrok_reader.h"

#include <string>

// The capture `settings` ask for (their `stop` is this module's: an interrupt). Returns false
// with the reason in `error` when the driver is unknown, finds no device, or refuses a
// setting; what arrived before a fault has been reported.
bool live_capture(const sigrok_live& settings, capture_sink* sink, std::string* error);
