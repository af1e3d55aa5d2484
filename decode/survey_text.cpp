/*
 * Words the outcome of the line search for the user. survey_refusal_text explains why no
 * assignment was chosen, from the plainest cause to the least: no channel changes, too few change,
 * several assignments fit equally, or none fits. It builds on survey_assignment_text, which
 * describes an assignment for reading, and survey_lines_option, which writes it as a value for
 * --lines.
 */
#include "survey_text.h"

#include "chipmodel/chip.h"

#include <string>

namespace {

// "CE channel 5 (D5)", "CL channel 2 (D2, inverted)", "DI channel 0 (inverted)".
std::string line_text(const char* line, uint32_t channel, bool inverted,
                      const capture_header& header) {
    std::string number = std::to_string(channel);
    std::string text = std::string(line) + " channel " + number;
    // A name that merely repeats the number is left out: channel 3 named "3" reads "CE channel 3",
    // not "CE channel 3 (3)". A channel beyond the header's list counts as unnamed.
    bool named = channel < header.channels.size() && !header.channels[channel].empty() &&
                 header.channels[channel] != number;
    if (named)
        return text + " (" + header.channels[channel] + (inverted ? ", inverted)" : ")");
    return inverted ? text + " (inverted)" : text;
}

// A leading "~" marks an inverted line: channel 2 inverted gives "~2".
std::string option_text(uint32_t channel, bool inverted) {
    std::string text = std::to_string(channel);
    // Inserted rather than added: 32-bit MinGW's GCC warns of an overlap in the sum.
    if (inverted)
        text.insert(0, 1, '~');
    return text;
}

// "CE, CL and DI: 3 transfers; anomalies: address not 0x41, bit count not 64".
std::string candidate_text(const survey_candidate& candidate, const capture_header& header) {
    std::string text = survey_assignment_text(candidate.assignment, header) + ": " +
                       std::to_string(candidate.transfers) + " transfers";
    // The separator starts as the heading and turns into a comma after the first anomaly, so a
    // candidate without anomalies gets no heading at all.
    const char* separator = "; anomalies: ";
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        // `anomalies` is a bit set in which bit `kind` stands for that kind.
        if ((candidate.anomalies & (1u << kind)) != 0) {
            text += separator;
            text += chip_anomaly_text(kind);
            separator = ", ";
        }
    }
    return text;
}

} // namespace

std::string survey_refusal_text(const survey_result& result, const capture_header& header) {
    std::string text = "lines not found: ";
    if (result.active == 0)
        return text + "none of the capture's " + std::to_string(result.channels) +
               " channels changes: check the probes and the trigger";
    if (result.active < 3)
        return text + "only " + std::to_string(result.active) + " of the capture's " +
               std::to_string(result.channels) +
               " channels change, and CE, CL and DI need three: check the probes and the trigger";
    // This verdict needs at least one entry in `best`: the first one's count of clean transfers is
    // given for all of them.
    if (result.verdict == survey_verdict::ambiguous) {
        text += std::to_string(result.best.size()) + " assignments decode as " +
                std::to_string(result.best.front().clean) + " transfers without anomalies each:";
        const char* separator = " ";
        for (const survey_candidate& candidate : result.best) {
            text += separator + survey_assignment_text(candidate.assignment, header) +
                    " (--lines " + survey_lines_option(candidate.assignment) + ")";
            separator = "; ";
        }
        return text + ": give the lines with --lines";
    }
    text += "no assignment of CE, CL and DI to the " + std::to_string(result.active) +
            " channels that change (of " + std::to_string(result.channels) +
            ") decodes a transfer without anomalies";
    // `best` may be empty here; if not, its first entry is shown as the nearest.
    if (!result.best.empty())
        text += "; nearest: " + candidate_text(result.best.front(), header);
    return text + ": check the probes, or give the lines with --lines";
}

std::string survey_assignment_text(const survey_assignment& assignment,
                                   const capture_header& header) {
    const capture_lines& lines = assignment.lines;
    uint8_t inverted = assignment.inverted;
    return line_text("CE", lines.ce, (inverted & chip_line_ce) != 0, header) + ", " +
           line_text("CL", lines.cl, (inverted & chip_line_cl) != 0, header) + ", " +
           line_text("DI", lines.di, (inverted & chip_line_di) != 0, header);
}

// The order is CE, CL, DI, without spaces: CE on 5, CL on 2 inverted and DI on 0 give "5,~2,0".
std::string survey_lines_option(const survey_assignment& assignment) {
    const capture_lines& lines = assignment.lines;
    uint8_t inverted = assignment.inverted;
    return option_text(lines.ce, (inverted & chip_line_ce) != 0) + "," +
           option_text(lines.cl, (inverted & chip_line_cl) != 0) + "," +
           option_text(lines.di, (inverted & chip_line_di) != 0);
}
