// The chip model: an LC75824 fed with time-stamped line states (CE, CL, DI), with its outputs.
// The virtual port library feeds it one state per data-register write; a capture decoder feeds
// it one state per sample or value change. To the model the two are the same thing.
//
// A model is an object its user owns, holding everything of a run: the chip, its outputs and
// their registry. Nothing is shared between two models, so a process may hold as many as it
// likes (the virtual chip keeps one for the loaded library, the decoder one per decode). It is
// large (each output keeps its buffer): keep it in static storage or on the heap.
//
// Life of a run, one at a time per model:
//   1. chip_model_begin(model, program)            power-on state, every output off
//   2. chip_model_open_*(model, ...), _use_*()     the outputs wanted, each optional; opening
//                                                  writes nothing and empties no file yet
//   3. chip_model_start(model)                     once all opened: headers, power-on panels
//                                                  (the first feed or finish does it if not)
//      or chip_model_abandon(model)                when one failed: every output closed
//                                                  unwritten, the files they created removed
//   4. chip_model_feed(model, state) per state     returns true when a transfer ended
//   5. chip_model_finish(model, end)               closes what is open, completes the outputs
// The model may then begin again. Other outputs of the same run (the port library's access log)
// may be registered in `model.outputs` between 1 and 3 with outputs/output_file.h: start and
// abandon take them along, and outputs_failed and outputs_report_failures see them.
//
// Files: a symbolic link is followed, never replaced; a device, FIFO or terminal is written in
// place (so a panel or the transfer log can go to /dev/stdout); a write that fails (a full
// disk) is reported on standard error when it happens, that output stops and the others carry
// on; outputs_report_failures(model.outputs) repeats each failure at the end.
//
// The rules the states are decoded by (chip.h has them in full): DI is sampled on each rising
// edge of CL; a CE change takes effect before a CL edge in the same state; a DI or CE change in a
// state where CL is high before or after is an anomaly. Feed several lines changing at one
// instant as one state.
//
// Results as data, for programs that need more than the logs:
//   - after chip_model_feed returns true, chip_last_transfer(model.lc75824) is the transfer that
//     CE's fall ended, with its numbers, times, bits, fields (chip_*_of) and anomalies
//     (anomaly_* mask);
//   - after chip_model_finish returns true, chip_last_transfer(model.lc75824) is the record it
//     closed (an unfinished transfer, or number 0: anomalies no transfer followed);
//   - chip_state(model.lc75824) at any time: display memory, control byte, counts of transfers,
//     latches and of each anomaly kind (chip_anomaly_text names them as the transfer log does).
//
// Numbering: each state carries the number the transfer log shows as its position (see
// chip_line_state), in the units the feeder names when it opens the log. The virtual chip
// numbers data-register writes from 1 at loading, so "writes 27-220" are the 27th to 220th
// writes; a capture's feeder numbers by sample ("samples 27000-220000") or by time ("ns ...").
#pragma once

#include "chip.h"
#include "outputs/output_file.h"
#include "panel.h"
#include "transfer_log.h"
#include "vcd.h"

#include <cstdint>
#include <cstdio>

// One model. Value-initialized (`chip_model{}`, or in static storage) it is between runs:
// finishing it does nothing until it begins.
struct chip_model {
    chip lc75824;
    output_registry outputs; // the run's outputs: the model's own and those its user adds
    transfer_log log;
    vcd_waveform waveform;
    panel panels;
    bool running; // begun and not finished: chip_model_finish has a run to finish
    bool started; // chip_model_start done: the first feed or finish does it otherwise
    // The waveform is on: looked at on every state, so that with it off a state calls into none
    // of it.
    bool waveform_on;
};

// Resets the chip to power-on, with no output on, for a new run (the previous one finished or
// abandoned). Messages name `program` first ("inpout32: cannot open ...").
void chip_model_begin(chip_model* model, const char* program);

// Each output is named in messages by `label`, the setting or option that asked for it
// ("VCHIP_VCD", "--vcd"). Each open returns false after a message on standard error.

// Waveform (vcd.h): one time stamp per state; the states' times must increase strictly.
bool chip_model_open_waveform(chip_model* model, const char* label, const char* path);
// Transfer log (transfer_log.h), written anew, one line per transfer as it ends, its positions
// in `units` (transfer_log_writes for a port's data-register writes).
bool chip_model_open_transfer_log(chip_model* model, const char* label, const char* path,
                                  const transfer_log_units& units);
// The same on a stream already open (standard output), flushed but never closed by the model.
void chip_model_use_transfer_log(chip_model* model, const char* label, std::FILE* stream,
                                 const char* name, const transfer_log_units& units);
// Panels (panel.h), SVG and text, each optional (null or empty path), written as `policy` says:
// each_latch, the power-on panel at chip_model_start, then rewritten after every latch;
// on_demand, by chip_model_write_panels and at chip_model_finish.
bool chip_model_open_panels(chip_model* model, const char* svg_label, const char* svg_path,
                            const char* text_label, const char* text_path, panel_policy policy);
// A panel is on and does not show the display memory yet (on_demand: a latch since it was last
// written, or none written).
bool chip_model_panels_stale(const chip_model& model);
// Writes the panels now, from the display memory as it stands.
void chip_model_write_panels(chip_model* model);

// Step 3 (see above): once every output opened; or, when one failed, abandon.
void chip_model_start(chip_model* model);
void chip_model_abandon(chip_model* model);

bool chip_model_waveform_on(const chip_model& model);
bool chip_model_transfer_log_on(const chip_model& model);
const char* chip_model_transfer_log_path(const chip_model& model); // for messages; "" while off

// Decodes one state and writes what it makes to the outputs: the waveform's stamp, and when
// CE falls the transfer's log line and, if it latched, the panels. Returns true when a transfer
// ended (chip_last_transfer(model->lc75824)).
bool chip_model_feed(chip_model* model, const chip_line_state& state);

// How the input ended.
struct chip_model_end {
    uint64_t time_ns;          // the waveform's closing stamp, after the last state's time
    uint64_t ignored_accesses; // the port's accesses to no register, for the log's summary
                               // (shown only in units that count them)
    // What the feeder adds to the summary right after the chip's anomalies, as it stands
    // ("; timing below the limits: cl-high (3)"), so that the summary names everything that
    // made the run's status; null for nothing.
    const char* after_anomalies = nullptr;
};

// Closes what the chip still has open (logged as its record), writes the transfer log's
// summary and the waveform's closing stamp, and closes every output. Returns true when a
// record was closed (chip_last_transfer(model->lc75824)). Harmless before begin and when
// repeated.
bool chip_model_finish(chip_model* model, const chip_model_end& end);
