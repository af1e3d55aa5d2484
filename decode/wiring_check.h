// When the lines the user named give anomalies in every transfer, the probes or the cable may
// be at fault rather than the chip's driver: the capture is surveyed again, and another
// assignment of its channels that decodes it without anomalies is said, as what to check.
#pragma once

#include "capture.h"
#include "line_survey.h"
#include "readers/capture_format.h"

#include <string>

// Surveys the capture at `path` (a regular file, read again from its start) with `format`'s
// reader and `request`, as the decode read it, over as much of its start as the survey needs.
// False with the reason in `error` when it cannot be read again.
bool wiring_survey(const std::string& path, const capture_format_info& format,
                   const format_request& request, survey_result* result, std::string* error);

// "with CL and DI swapped the capture decodes as 12 transfers without anomalies: check the
// probes or the cable" when `result` found an assignment other than `named` that decodes every
// transfer it saw without anomalies; "" otherwise.
std::string wiring_hint(const survey_assignment& named, const survey_result& result,
                        const capture_header& header);
