// Which of a capture's channels carry CE, CL and DI, found from what the channels do.
//
// A survey collects every channel's level changes over the start of a capture (what a reader
// reports through capture_sink::channel_change), up to a bounded number of them, and searches
// the assignments of CE, CL and DI to its channels, each line possibly inverted, for the ones
// under which the capture decodes as transfers to the chip: the address 0x41 before CE rises,
// 64 bits while CE is high, the fixed bits 0, no anomaly of the chip's. Channels that never
// change are left out first; the search weighs CE and CL pairs by their clock counts before it
// tries DI, so that only the few pairs that could decode try every other channel as DI, and
// most of those tries give up within their first transfers: the search stays a few passes over
// the collected changes rather than a decode per assignment. Each assignment it tries is judged
// by the chip's own decoder (chipmodel/chip.h): a clean transfer is one latched without any
// anomaly.
#pragma once

#include "capture.h"

#include <cstdint>
#include <string>
#include <vector>

// One assignment: the channels, and the chip_line_* bits of the lines that are inverted.
struct survey_assignment {
    capture_lines lines;
    uint8_t inverted;
    bool operator==(const survey_assignment&) const = default;
};

// How the collected start of the capture decodes under one assignment.
struct survey_candidate {
    survey_assignment assignment;
    // CE rises whose transfer the collected changes hold to its end, and when the survey saw the
    // capture's end, one still open there (a transfer the collection cut short is no transfer).
    uint32_t transfers;
    uint32_t clean;     // transfers latched without any anomaly
    uint16_t anomalies; // anomaly_* kinds seen (chipmodel/chip.h)
};

enum class survey_verdict : uint8_t {
    // Candidates rank by their clean transfers, then by fewer kinds of anomaly, then by fewer
    // transfers that were not clean.
    found,     // one assignment ranks ahead of every other, with at least one transfer clean
    ambiguous, // two or more rank alike at the top, with at least one (two channels that carry
               // the same line, say)
    none,      // no assignment decodes a single transfer cleanly
};

struct survey_result {
    survey_verdict verdict;
    // The best candidates, best first: the found one, those tied for ambiguous, or the nearest
    // for none (at most a few; empty when fewer than three channels change).
    std::vector<survey_candidate> best;
    uint32_t channels; // in the capture
    uint32_t active;   // of them, channels that changed
    // The search saw the whole capture (it ended while the survey collected, short of the
    // change limit); otherwise only its start, up to the collected changes.
    bool whole;
};

// The collected changes: each channel's level at the first position and the positions where
// it toggles. Memory is bounded: collection stops at the first position past
// survey_change_limit changes in all.
struct line_survey {
    uint64_t first_position;
    bool started;
    std::vector<uint8_t> initial; // by channel: level at the first position (low if not reported)
    std::vector<uint8_t> level;   // by channel: level now
    // By channel: the positions where its level changed, increasing (a channel that changed and
    // changed back at one position made no change there).
    std::vector<std::vector<uint64_t>> toggles;
    uint64_t collected; // toggles over all channels
    uint64_t last_position;
    bool ended;           // the capture ended while collecting
    uint64_t end_at;      // its last position then
    uint64_t next_search; // collected count at which survey_settled searches again
    bool settled;
    survey_result result;
};

inline constexpr uint64_t survey_change_limit = uint64_t{1} << 20;

// An empty survey of a capture of `channels` channels.
void survey_begin(line_survey* survey, uint32_t channels);

// One report of a reader's: channel `channel` at `level` from `position` on.
void survey_change(line_survey* survey, uint64_t position, uint32_t channel, bool level);

// The capture ended after `position` while the survey collected.
void survey_end(line_survey* survey, uint64_t position);

// Whether the survey has seen enough to decide: the capture ended, the change limit was
// reached, or a search found one assignment clearly ahead: at least 8 transfers clean, and no
// other assignment as many. The searches come as the collected changes reach 2^11, 2^12, and so
// on. Once true, survey_outcome() holds the decision and further changes are not collected (the
// change limit, too, stops the collection only between positions: the position under way is
// taken whole). Cheap between searches: the reader's sink asks it at every position.
bool survey_settled(line_survey* survey);

// The decision of a settled survey.
const survey_result& survey_outcome(const line_survey& survey);

// The search itself over what was collected, as survey_settled makes it.
survey_result survey_search(const line_survey& survey);

// How one given assignment decodes the collected changes (the lines the user named, to tell
// them from a better one).
survey_candidate survey_try(const line_survey& survey, const survey_assignment& assignment);

// The texts that say an assignment and the survey's refusals are survey_text.h's.

// The collected changes of `assignment`'s three channels as the line states a reader would
// have reported for them (chip_line_* bits, as the channels carry them: inversion is the
// decoder's), in order, one per position where one of them changed, the first at the first
// position: calls `sink->change` for each. The decoder replays what the survey took this way
// before the reader goes on.
void survey_replay(const line_survey& survey, const capture_lines& lines, capture_sink* sink);
