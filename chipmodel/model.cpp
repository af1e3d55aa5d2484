/*
 * Runs one chip decoder and passes what it finds to the waveform, transfer log and panels. Each
 * state goes to the waveform first, then to the decoder; a state that ends a transfer also reaches
 * the log, and the panels if it latched. `started` makes the start happen once, whichever call
 * comes first, and `running` keeps chip_model_finish from closing a chip record outside a run.
 */
#include "model.h"

void chip_model_begin(chip_model* model, const char* program) {
    outputs_begin(&model->outputs, program);
    chip_reset(&model->lc75824);
    model->waveform_on = false;
    model->running = true;
    model->started = false;
}

bool chip_model_open_waveform(chip_model* model, const char* label, const char* path) {
    // The flag follows the result, so after a failed open chip_model_feed does not touch the
    // waveform.
    model->waveform_on = vcd_open(&model->waveform, &model->outputs, label, path);
    return model->waveform_on;
}

bool chip_model_open_transfer_log(chip_model* model, const char* label, const char* path,
                                  const transfer_log_units& units) {
    return transfer_log_open(&model->log, &model->outputs, label, path, units);
}

void chip_model_use_transfer_log(chip_model* model, const char* label, std::FILE* stream,
                                 const char* name, const transfer_log_units& units) {
    transfer_log_use(&model->log, &model->outputs, stream, label, name, units);
}

bool chip_model_open_panels(chip_model* model, const char* svg_label, const char* svg_path,
                            const char* text_label, const char* text_path, panel_policy policy) {
    return panel_open(&model->panels, &model->outputs, svg_label, svg_path, text_label, text_path,
                      policy);
}

bool chip_model_panels_stale(const chip_model& model) {
    return panel_stale(model.panels);
}

void chip_model_write_panels(chip_model* model) {
    if (!model->started)
        chip_model_start(model);
    panel_update(&model->panels, chip_state(model->lc75824));
}

void chip_model_start(chip_model* model) {
    if (model->started)
        return;
    // Set before the outputs start, so a second call returns at once and headers and power-on
    // panels are not repeated.
    model->started = true;
    outputs_start(&model->outputs);
    vcd_start(&model->waveform);
    panel_start(&model->panels, chip_state(model->lc75824));
}

void chip_model_abandon(chip_model* model) {
    outputs_abandon(&model->outputs);
    panel_close(&model->panels);
    model->running = false;
    // Marked started although nothing was, so that a later feed or write of the panels cannot
    // start the abandoned outputs.
    model->started = true;
    model->waveform_on = false;
}

bool chip_model_waveform_on(const chip_model& model) {
    return model.waveform_on;
}

bool chip_model_transfer_log_on(const chip_model& model) {
    return transfer_log_on(model.log);
}

const char* chip_model_transfer_log_path(const chip_model& model) {
    return transfer_log_path(model.log);
}

namespace {

// Once per transfer: out of line, so that the path of every state stays short.
[[gnu::noinline]] void transfer_ended(chip_model* model) {
    // Refers to the chip's own record, which the next ended transfer overwrites, so it is used up
    // here.
    const chip_transfer& transfer = chip_last_transfer(model->lc75824);
    transfer_log_transfer(&model->log, transfer);
    // Display memory changes only on a latch. A transfer of 63 bits or under another address is
    // logged but leaves the panels alone.
    if (transfer.latched)
        panel_latched(&model->panels, chip_state(model->lc75824));
}

// The start when nothing did it: once a run, out of line as well.
[[gnu::noinline]] void start_now(chip_model* model) {
    chip_model_start(model);
}

} // namespace

bool chip_model_feed(chip_model* model, const chip_line_state& state) {
    if (!model->started)
        start_now(model);
    // Written before decoding, with the unmasked line byte, because most states end no transfer
    // and return early below.
    if (model->waveform_on)
        vcd_write(&model->waveform, state.time_ns, state.lines);
    if (!chip_lines(&model->lc75824, state))
        return false;
    transfer_ended(model);
    return true;
}

bool chip_model_finish(chip_model* model, const chip_model_end& end) {
    // A run that was fed no state still gets its headers and power-on panels.
    if (model->running && !model->started)
        chip_model_start(model);
    // `running` is tested first, so a repeated finish leaves the chip alone and returns false.
    bool closed = model->running && chip_finish(&model->lc75824);
    // chip_finish never latches, so this record needs a log line but no panel update. It must be
    // logged before transfer_log_close, which writes the summary.
    if (closed)
        transfer_log_transfer(&model->log, chip_last_transfer(model->lc75824));
    model->running = false;
    model->waveform_on = false;
    transfer_log_close(&model->log, chip_state(model->lc75824), end.ignored_accesses,
                       end.after_anomalies);
    vcd_close(&model->waveform, end.time_ns);
    panel_finish(&model->panels, chip_state(model->lc75824));
    return closed;
}
