// Live capture in a build without libsigrok (LC_SIGROK off, the Windows build): refused with the
// readers' own message. --run needs --driver, so the command's runner is never reached here; its
// report has nothing to say.
#include "command_run.h"
#include "live_capture.h"

bool live_capture(const sigrok_live& settings, const command_settings*, capture_sink* sink,
                  command_outcome*, std::string* error) {
    return sigrok_live_read(settings, sink, error);
}

bool command_succeeded(const command_outcome&) {
    return false;
}

void command_report(const command_outcome&, const command_settings&, const char*,
                    const std::string&, uint64_t, uint64_t, std::FILE*) {}
