// One JSON object per transfer, one per line, for scripts:
//   {"transfer":2,"first":246,"last":439,"first_ns":246000,"last_ns":439000,
//    "address":65,"address_bits":8,"bits":64,"result":"latched",
//    "dd":0,"display":[0,255,0,0,0,0,0],"fixed":0,"control":32,
//    "port_count":0,"bit5":1,"second_flag":0,"osc_stop":0,
//    "anomalies":[],"timing":[{"name":"cl-high","ns":80,"count":3,"first":1234}]}
// "first" and "last" are the positions the transfer log shows; the *_ns times appear only for
// a capture with a time base, as decimal numbers (timing_ns_fine: "26011.5"). The fields from "dd"
// on appear as in the log: for a selected transfer of 64 bits, the control fields for DD 0 only. A
// record with "transfer":0 holds anomalies no transfer followed. "timing" has the limits breached
// (--min-ns): the narrowest figure, how many times, and the position of the first.

//
// The file is one of the run's outputs (outputs/output_file.h): opening it changes nothing, it
// is emptied when the chip model starts, and a run refused before then leaves it as it was.
#pragma once

#include "chipmodel/chip.h"
#include "outputs/output_file.h"
#include "timing.h"

#include <string>
#include <vector>

struct json_output {
    bool on;        // JSON asked for
    uint64_t scale; // the log's positions per position of the capture (log_positions)
    output_file file;
};

// Opens `path` ("-" is standard output) among the outputs of `registry` (the chip model's, after
// chip_model_begin). Returns false when it cannot be opened (said on standard error).
bool json_open(json_output* json, output_registry* registry, const std::string& path);
bool json_on(const json_output& json);
// The capture's header is read: the log shows its positions times `scale`.
void json_begin(json_output* json, uint64_t scale);
// A transfer's record, its times and breaches measured by `timing`.
void json_transfer(json_output* json, const chip_transfer& transfer, const timing_meter& timing,
                   const std::vector<timing_breach>& breaches);
// Flushes and closes. Returns false when a write failed (said on standard error when it did).
bool json_close(json_output* json);
