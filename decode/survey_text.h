// What the decoder says of a line survey: an assignment of the lines, the option that gives it
// again, and why no lines were found.
#pragma once

#include "capture.h"
#include "line_survey.h"

#include <string>

// "CE channel 5 (D5), CL channel 2 (D2, inverted), DI channel 0 (D0)": the header's name of a
// channel in the brackets where it has one other than its number ("CL channel 2 (inverted)"
// where it has none).
std::string survey_assignment_text(const survey_assignment& assignment,
                                   const capture_header& header);

// The same as --lines takes it: "5,~2,0".
std::string survey_lines_option(const survey_assignment& assignment);

// Why a survey found no lines, "lines not found: ..." with the assignments tied for the best,
// the nearest one, or too few channels that change, and what to check.
std::string survey_refusal_text(const survey_result& result, const capture_header& header);
