#include "live_capture.h"

#include "sigrok_reader.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) {
    interrupted = 1;
}

} // namespace

bool live_capture(const decode_options& options, std::string* error) {
    interrupted = 0;
    // Ctrl+C ends the capture; the decode then finishes as at the end of a file.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    sigrok_live live = {options.driver,  options.driver_options, options.samplerate,
                        options.samples, options.duration_ms,    &interrupted};
    bool ok = sigrok_live_read(live, error);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return ok;
}
