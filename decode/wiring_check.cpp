/*
 * Works out from the signals which channels carry the lines, and words how that differs from the
 * assignment in use. wiring_survey runs a format's reader into a sink that feeds the line survey
 * and stops the reader once the survey has settled. wiring_hint takes the outcome and gives a
 * sentence for the user, or an empty string when there is nothing to suggest.
 */
#include "wiring_check.h"

#include "readers/capture_input.h"
#include "survey_text.h"

#include <string>
#include <vector>

namespace {

// Collects every channel's changes until the survey has seen enough, then stops the reader.
class survey_sink final : public capture_sink {
  public:
    explicit survey_sink(line_survey* survey) : survey_(survey) {}

    bool begin(const capture_header& header, capture_lines*) override {
        survey_begin(survey_, static_cast<uint32_t>(header.channels.size()));
        return true;
    }
    capture_next next(capture_lines*) override {
        return survey_settled(survey_) ? capture_next::stop : capture_next::survey;
    }
    void channel_change(uint64_t position, uint32_t channel, bool level) override {
        survey_change(survey_, position, channel, level);
    }
    // States of assigned lines are of no use here: the survey works on the single channels.
    void change(uint64_t, uint8_t) override {}
    void end(uint64_t position, const port_tally&) override { survey_end(survey_, position); }

  private:
    // Borrowed: the survey must outlive the sink, as it does in wiring_survey.
    line_survey* survey_;
};

// Ties a line's name to its bit in the inverted mask and to its field in capture_lines, so that
// loops can treat the three lines alike.
struct line_of_assignment {
    const char* name;
    uint8_t bit;
    uint32_t capture_lines::*channel;
};

constexpr line_of_assignment assigned_lines[] = {
    {"CE", chip_line_ce, &capture_lines::ce},
    {"CL", chip_line_cl, &capture_lines::cl},
    {"DI", chip_line_di, &capture_lines::di},
};

// "CL and DI swapped", "CE inverted", "CL and DI swapped and CE inverted", or the found
// assignment whole when its channels are not a two-line exchange of the named ones.
std::string difference(const survey_assignment& named, const survey_assignment& found,
                       const capture_header& header) {
    std::vector<const line_of_assignment*> moved;
    for (const line_of_assignment& line : assigned_lines)
        if (named.lines.*line.channel != found.lines.*line.channel)
            moved.push_back(&line);
    // With CL on 2 and DI on 0 named, and CL on 0 and DI on 2 found, both moved and each has the
    // other's channel. A single moved line, or two that did not trade places, gets the whole
    // assignment instead.
    bool swapped = moved.size() == 2 &&
                   named.lines.*moved[0]->channel == found.lines.*moved[1]->channel &&
                   named.lines.*moved[1]->channel == found.lines.*moved[0]->channel;
    if (!moved.empty() && !swapped)
        return "the lines on " + survey_assignment_text(found, header);
    std::string text;
    if (swapped)
        text = std::string(moved[0]->name) + " and " + moved[1]->name + " swapped";
    // Inversion is compared by line, not by channel. If CL was named inverted and the survey finds
    // CL and DI swapped with DI inverted, the text is "CL and DI swapped and CL not inverted and
    // DI inverted".
    for (const line_of_assignment& line : assigned_lines) {
        if (((named.inverted ^ found.inverted) & line.bit) == 0)
            continue;
        text += text.empty() ? "" : " and ";
        text += std::string(line.name) +
                ((found.inverted & line.bit) != 0 ? " inverted" : " not inverted");
    }
    return text;
}

} // namespace

bool wiring_survey(const std::string& path, const capture_format_info& format,
                   const format_request& request, survey_result* result, std::string* error) {
    capture_input input = {};
    if (!capture_input_open(&input, path, error))
        return false;
    capture_input_rewind(&input, true);
    line_survey survey = {};
    survey_sink sink(&survey);
    bool read = format.read(&input, request, &sink, error);
    // Closed before the outcome is looked at, so that a failed read releases the input too.
    capture_input_close(&input);
    if (!read)
        return false;
    survey_settled(&survey);
    *result = survey_outcome(survey);
    return true;
}

std::string wiring_hint(const survey_assignment& named, const survey_result& result,
                        const capture_header& header) {
    if (result.verdict != survey_verdict::found || result.best.empty())
        return "";
    const survey_candidate& best = result.best.front();
    // A capture surveyed in part may end its last transfer unfinished.
    bool all_clean = best.clean != 0 && best.clean + (result.whole ? 0 : 1) >= best.transfers;
    // Of 12 transfers, 11 clean ones are enough in a partly read capture (11 + 1 >= 12) but not in
    // a whole one. Requiring at least one clean transfer keeps a lone unfinished one, 0 + 1 >= 1,
    // from passing.
    if (!all_clean || best.assignment == named)
        return "";
    std::string count = std::to_string(best.clean);
    return "with " + difference(named, best.assignment, header) +
           (result.whole ? " the capture decodes as " + count + " transfers"
                         : " the capture's first " + count + " transfers decode") +
           " without anomalies: check the probes or the cable";
}
