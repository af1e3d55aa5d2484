// Live acquisition from an analyser that libsigrok drives (fx2lafw boards, its demo device),
// fed to a capture_sink as it arrives, until the duration or sample count given is
// reached, the user interrupts (Ctrl+C), or, with a command to run beside it, a margin after
// the command ended (command_run.h).
#pragma once

#include "capture.h"
#include "command_run.h"
#include "readers/sigrok_reader.h"

#include <string>

// The capture `settings` ask for (their `stop` and `progress` are this module's). With
// `command` not null, its command is run as command_run.h says and `outcome` says how that
// went. Returns false with the reason in `error` when the driver is unknown, finds no device,
// or refuses a setting; what arrived before a fault has been reported.
bool live_capture(const sigrok_live& settings, const command_settings* command, capture_sink* sink,
                  command_outcome* outcome, std::string* error);
