// Live acquisition from an analyser that libsigrok drives (fx2lafw boards, its demo device),
// fed to a capture_sink as it arrives, until the duration or sample count given is
// reached or the user interrupts (Ctrl+C).
#pragma once

#include "capture.h"
#include "options.h"

#include <string>

// Returns false with the reason in `error` when the driver is unknown, finds no device, or
// refuses a setting; what arrived before a fault has been reported.
bool live_capture(const decode_options& options, capture_sink* sink, std::string* error);
