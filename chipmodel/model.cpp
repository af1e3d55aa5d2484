#include "model.h"

#include "outputs/output_file.h"
#include "panel.h"
#include "transfer_log.h"
#include "vcd.h"

namespace {

// Whether there is a run to finish: chip_model_finish after it, or without begin, does nothing.
bool running = false;
// chip_model_start done: the first feed or finish does it for a feeder that did not.
bool started = false;
// Looked at on every state, so that with the waveform off a state calls into none of it.
bool waveform = false;

} // namespace

void chip_model_begin(const char* program) {
    output_set_program(program);
    outputs_begin();
    chip_reset();
    waveform = false;
    running = true;
    started = false;
}

bool chip_model_open_waveform(const char* label, const char* path) {
    waveform = vcd_open(label, path);
    return waveform;
}

bool chip_model_open_transfer_log(const char* label, const char* path) {
    return transfer_log_open(label, path);
}

void chip_model_use_transfer_log(const char* label, std::FILE* stream, const char* name) {
    transfer_log_use(stream, label, name);
}

bool chip_model_open_panels(const char* svg_label, const char* svg_path, const char* text_label,
                            const char* text_path) {
    return panel_open(svg_label, svg_path, text_label, text_path);
}

void chip_model_start() {
    if (started)
        return;
    started = true;
    outputs_start();
    vcd_start();
    panel_start();
}

void chip_model_abandon() {
    outputs_abandon();
    panel_close();
    running = false;
    started = true;
    waveform = false;
}

bool chip_model_waveform_on() {
    return waveform;
}

bool chip_model_transfer_log_on() {
    return transfer_log_on();
}

const char* chip_model_transfer_log_path() {
    return transfer_log_path();
}

bool chip_model_feed(const chip_line_state& state) {
    if (!started)
        chip_model_start();
    if (waveform)
        vcd_write(state.time_ns, state.lines);
    if (!chip_lines(state))
        return false;
    const chip_transfer& transfer = chip_last_transfer();
    transfer_log_transfer(transfer);
    if (transfer.latched)
        panel_update();
    return true;
}

bool chip_model_finish(const chip_model_end& end) {
    if (running && !started)
        chip_model_start();
    bool closed = running && chip_finish();
    if (closed)
        transfer_log_transfer(chip_last_transfer());
    running = false;
    waveform = false;
    transfer_log_close(end.ignored_accesses, end.after_anomalies);
    vcd_close(end.time_ns);
    panel_close();
    return closed;
}
