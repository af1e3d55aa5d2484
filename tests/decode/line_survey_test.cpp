// The line survey on captures of real transfers: the chip's lines placed on chosen channels among
// idle and busy ones by a generator that states the wire protocol apart from the product code
// (tests/common/wire_protocol.h), surveyed as a reader reports them, position by position with
// survey_settled asked between positions. The verdict and the assignment found; what the survey
// replays of the lines against the generator's own line states; where the survey settles.
#include "chipmodel/chip.h"
#include "decode/line_survey.h"
#include "decode/survey_text.h"
#include "tests/common/wire_protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

// What a channel that carries none of the chip's lines does.
enum class channel_kind : uint8_t {
    low,    // never changes
    high,   // never changes
    square, // toggles every `period` samples
    random, // toggles at a sample with probability 1 / `period`
    copy,   // carries the line `line` (wire::ce, cl or di) as its channel does, and a pulse of
            // two samples at sample `period` (none for 0)
};

struct other_channel {
    uint32_t channel;
    channel_kind kind;
    uint32_t period = 0;
    uint8_t line = 0;
};

struct capture_plan {
    uint32_t channels;
    survey_assignment lines; // where CE, CL and DI are; the inverted ones reach it inverted
    uint32_t transfers;
    std::vector<other_channel> others;
    uint32_t stride = 3; // samples per line state
    uint32_t gap = 40;   // line states of CE low before each transfer and after the last
};

struct report {
    uint64_t position;
    uint32_t channel;
    bool level;
};

struct line_record {
    uint64_t position;
    uint8_t lines;
    bool operator==(const line_record&) const = default;
};

struct generated {
    std::vector<report> reports; // every channel at sample 0, then their toggles
    uint64_t end;                // the last sample
    // The three lines as their channels carry them (chip_line_* bits), a state per sample where
    // one changed, the first at sample 0.
    std::vector<line_record> lines;
    std::vector<uint64_t> transfer_ends; // the sample where each transfer's CE fell
};

constexpr struct {
    uint8_t wire_line;
    uint8_t chip_line;
} line_bits[] = {{wire::ce, chip_line_ce}, {wire::cl, chip_line_cl}, {wire::di, chip_line_di}};

uint32_t channel_of(const capture_lines& lines, uint8_t wire_line) {
    return wire_line == wire::ce ? lines.ce : wire_line == wire::cl ? lines.cl : lines.di;
}

// The data-register states of `count` transfers the chip takes, the display bits random, each
// DD in turn (the control byte only with DD 0), `gap` states of CE low between them.
wire::states transfer_states(uint32_t count, uint32_t gap, std::mt19937_64* rng) {
    wire::states states(gap, 0);
    uint8_t di_state = 0;
    for (uint32_t t = 0; t < count; ++t) {
        auto dd = static_cast<uint8_t>(t % 4);
        wire::transfer_fields fields;
        fields.bits = wire::transfer_bits((*rng)(), 0, dd == 0 ? 0x20 : 0, dd);
        wire::states transfer = wire::transfer(fields, di_state).lines;
        states.insert(states.end(), transfer.begin(), transfer.end());
        di_state = states.back() & wire::di;
        states.insert(states.end(), gap, di_state);
    }
    return states;
}

generated generate(const capture_plan& plan) {
    std::mt19937_64 rng(plan.channels * 1000 + plan.transfers);
    wire::states states = transfer_states(plan.transfers, plan.gap, &rng);
    generated out;
    std::vector<uint8_t> level(plan.channels, 0);
    uint8_t last_lines = 0;
    uint8_t last_wire = 0;
    uint64_t samples = uint64_t{states.size()} * plan.stride;
    for (uint64_t s = 0; s < samples; ++s) {
        uint8_t wire_state = states[s / plan.stride];
        std::vector<uint8_t> now(plan.channels, 0);
        uint8_t lines = 0;
        for (const auto& bits : line_bits) {
            bool high = (wire_state & bits.wire_line) != 0;
            bool inverted = (plan.lines.inverted & bits.chip_line) != 0;
            now[channel_of(plan.lines.lines, bits.wire_line)] = high != inverted ? 1 : 0;
            lines |= high != inverted ? bits.chip_line : 0;
        }
        for (const other_channel& other : plan.others) {
            uint8_t& at = now[other.channel];
            switch (other.kind) {
            case channel_kind::low: at = 0; break;
            case channel_kind::high: at = 1; break;
            case channel_kind::square: at = (s / other.period) % 2 != 0 ? 1 : 0; break;
            case channel_kind::random:
                at = level[other.channel] ^ (s > 0 && rng() % other.period == 0 ? 1 : 0);
                break;
            case channel_kind::copy:
                at = now[channel_of(plan.lines.lines, other.line)];
                if (other.period != 0 && s >= other.period && s < other.period + 2)
                    at ^= 1;
                break;
            }
        }
        for (uint32_t c = 0; c < plan.channels; ++c)
            if (s == 0 || now[c] != level[c])
                out.reports.push_back({s, c, now[c] != 0});
        level = now;
        if (s == 0 || lines != last_lines)
            out.lines.push_back({s, lines});
        last_lines = lines;
        if ((last_wire & wire::ce) != 0 && (wire_state & wire::ce) == 0)
            out.transfer_ends.push_back(s);
        last_wire = wire_state;
    }
    out.end = samples - 1;
    return out;
}

struct survey_run {
    bool settled_early; // before the capture ended
    uint64_t last_fed;  // the last position the survey was given
};

// As a reader feeds a surveying sink: survey_settled asked before the first position and after
// each, the reports stopped once it is true, survey_end when the capture ends first.
survey_run run_survey(const capture_plan& plan, const generated& capture, line_survey* survey) {
    survey_begin(survey, plan.channels);
    survey_run run = {false, 0};
    size_t i = 0;
    while (i < capture.reports.size()) {
        if (survey_settled(survey)) {
            run.settled_early = true;
            return run;
        }
        uint64_t position = capture.reports[i].position;
        for (; i < capture.reports.size() && capture.reports[i].position == position; ++i)
            survey_change(survey, position, capture.reports[i].channel, capture.reports[i].level);
        run.last_fed = position;
    }
    survey_end(survey, capture.end);
    EXPECT_TRUE(survey_settled(survey));
    return run;
}

// A sink that records what the survey replays.
struct replay_recorder final : capture_sink {
    std::vector<line_record> changes;
    bool begin(const capture_header&, capture_lines*) override { return true; }
    void change(uint64_t position, uint8_t lines) override { changes.push_back({position, lines}); }
    void end(uint64_t, const port_tally&) override {}
};

std::vector<line_record> replayed(const line_survey& survey, const capture_lines& lines) {
    replay_recorder sink;
    survey_replay(survey, lines, &sink);
    return sink.changes;
}

// The generator's line states up to `last`.
std::vector<line_record> lines_to(const generated& capture, uint64_t last) {
    std::vector<line_record> lines;
    for (const line_record& record : capture.lines)
        if (record.position <= last)
            lines.push_back(record);
    return lines;
}

std::vector<survey_assignment> assignments(const std::vector<survey_candidate>& candidates) {
    std::vector<survey_assignment> out;
    for (const survey_candidate& candidate : candidates)
        out.push_back(candidate.assignment);
    return out;
}

constexpr uint8_t ce_inv = chip_line_ce;
constexpr uint8_t cl_inv = chip_line_cl;
constexpr uint8_t di_inv = chip_line_di;

// Busy channels beside the lines on 16: square waves fast and slow, random toggles, idle ones.
std::vector<other_channel> busy_sixteen(std::vector<uint32_t> free) {
    const other_channel kinds[] = {
        {0, channel_kind::square, 1},  {0, channel_kind::random, 5},   {0, channel_kind::square, 7},
        {0, channel_kind::random, 60}, {0, channel_kind::square, 90},  {0, channel_kind::low},
        {0, channel_kind::random, 2},  {0, channel_kind::square, 3},   {0, channel_kind::high},
        {0, channel_kind::random, 17}, {0, channel_kind::square, 400}, {0, channel_kind::random, 9},
        {0, channel_kind::square, 2},
    };
    std::vector<other_channel> others;
    for (size_t i = 0; i < free.size(); ++i) {
        others.push_back(kinds[i % std::size(kinds)]);
        others.back().channel = free[i];
    }
    return others;
}

struct survey_case {
    const char* name;
    capture_plan plan;
    survey_verdict verdict;
    std::vector<survey_assignment> best; // for found and ambiguous
};

const survey_case survey_cases[] = {
    {"eight channels, idle and square waves beside",
     {8,
      {{5, 2, 0}, 0},
      12,
      {{1, channel_kind::low},
       {3, channel_kind::high},
       {4, channel_kind::square, 7},
       {6, channel_kind::square, 100},
       {7, channel_kind::random, 40}}},
     survey_verdict::found,
     {{{5, 2, 0}, 0}}},
    {"sixteen busy channels, CL inverted",
     {16, {{9, 3, 12}, cl_inv}, 20, busy_sixteen({0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15})},
     survey_verdict::found,
     {{{9, 3, 12}, cl_inv}}},
    {"CE and DI swapped from the usual order, both inverted",
     {8,
      {{0, 1, 2}, ce_inv | di_inv},
      10,
      {{3, channel_kind::random, 3}, {4, channel_kind::square, 2}, {7, channel_kind::square, 50}}},
     survey_verdict::found,
     {{{0, 1, 2}, ce_inv | di_inv}}},
    {"DI carried on two channels",
     {8, {{3, 4, 1}, 0}, 12, {{6, channel_kind::copy, 0, wire::di}, {7, channel_kind::square, 5}}},
     survey_verdict::ambiguous,
     {{{3, 4, 1}, 0}, {{3, 4, 6}, 0}}},
    {"CL carried on two channels",
     {8, {{2, 0, 1}, di_inv}, 12, {{5, channel_kind::copy, 0, wire::cl}}},
     survey_verdict::ambiguous,
     {{{2, 0, 1}, di_inv}, {{2, 5, 1}, di_inv}}},
};

class SurveyCases : public testing::TestWithParam<survey_case> {};

// The verdict and the assignments, the counts of the best, and the replay of what was
// collected of its lines, state for state the generator's.
TEST_P(SurveyCases, FindsTheLines) {
    const survey_case& c = GetParam();
    generated capture = generate(c.plan);
    line_survey survey;
    survey_run run = run_survey(c.plan, capture, &survey);
    const survey_result& result = survey_outcome(survey);
    ASSERT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(assignments(result.best), c.best);
    EXPECT_EQ(result.channels, c.plan.channels);
    uint32_t idle = 0;
    for (const other_channel& other : c.plan.others)
        idle += other.kind == channel_kind::low || other.kind == channel_kind::high ? 1 : 0;
    EXPECT_EQ(result.active, 3 + c.plan.others.size() - idle);
    EXPECT_EQ(result.whole, !run.settled_early);
    uint64_t last = run.settled_early ? run.last_fed : capture.end;
    uint32_t ended = 0;
    for (uint64_t end : capture.transfer_ends)
        ended += end <= last ? 1 : 0;
    for (const survey_candidate& best : result.best) {
        EXPECT_EQ(best.transfers, ended);
        EXPECT_EQ(best.clean, ended);
        EXPECT_EQ(best.anomalies, 0);
        EXPECT_EQ(survey_try(survey, best.assignment).clean, ended);
    }
    EXPECT_EQ(replayed(survey, result.best[0].assignment.lines), lines_to(capture, last));
}

INSTANTIATE_TEST_SUITE_P(LineSurvey, SurveyCases, testing::ValuesIn(survey_cases),
                         [](const testing::TestParamInfo<survey_case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)) != 0)
                                     name += *p;
                             return name;
                         });

// Noise alone, or too few changing channels: nothing decodes, with the nearest candidates
// (none at all below three changing channels).
TEST(LineSurvey, NothingDecodesWithoutTheLines) {
    // No transfer, and every channel, those of the lines too, taken by noise or idle.
    capture_plan noise = {8, {{0, 1, 2}, 0}, 0, busy_sixteen({0, 1, 2, 3, 4, 5, 6, 7})};
    noise.gap = 5000;
    line_survey survey;
    run_survey(noise, generate(noise), &survey);
    const survey_result& result = survey_outcome(survey);
    EXPECT_EQ(result.verdict, survey_verdict::none);
    EXPECT_FALSE(result.best.empty());
    for (const survey_candidate& candidate : result.best)
        EXPECT_EQ(candidate.clean, 0u);

    capture_plan two = {6,
                        {{0, 1, 2}, 0},
                        0,
                        {{0, channel_kind::square, 3},
                         {1, channel_kind::random, 4},
                         {2, channel_kind::low},
                         {3, channel_kind::high},
                         {4, channel_kind::low},
                         {5, channel_kind::low}}};
    two.gap = 2000;
    run_survey(two, generate(two), &survey);
    EXPECT_EQ(survey_outcome(survey).verdict, survey_verdict::none);
    EXPECT_EQ(survey_outcome(survey).active, 2u);
    EXPECT_TRUE(survey_outcome(survey).best.empty());
}

// The lines swapped as a user might name them: transfers, none clean; the right ones all clean.
TEST(LineSurvey, TriesTheLinesItIsGiven) {
    capture_plan plan = {8, {{5, 2, 0}, 0}, 6, {{4, channel_kind::square, 9}}};
    generated capture = generate(plan);
    line_survey survey;
    run_survey(plan, capture, &survey);
    survey_candidate swapped = survey_try(survey, {{5, 0, 2}, 0});
    EXPECT_EQ(swapped.transfers, 6u);
    EXPECT_EQ(swapped.clean, 0u);
    EXPECT_NE(swapped.anomalies, 0);
    survey_candidate right = survey_try(survey, {{5, 2, 0}, 0});
    EXPECT_EQ(right.transfers, 6u);
    EXPECT_EQ(right.clean, 6u);
}

// One search over forty transfers among sixteen channels, thirteen of them busy or idle beside
// the lines (the figure of the search's cost is taken on this one).
TEST(LineSurvey, SearchesSixteenBusyChannels) {
    capture_plan plan = {
        16, {{14, 6, 10}, ce_inv}, 40, busy_sixteen({0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15})};
    generated capture = generate(plan);
    line_survey survey;
    survey_begin(&survey, plan.channels);
    for (const report& r : capture.reports)
        survey_change(&survey, r.position, r.channel, r.level);
    survey_result result = survey_search(survey);
    ASSERT_EQ(result.verdict, survey_verdict::found);
    EXPECT_EQ(result.best[0].assignment, (survey_assignment{{14, 6, 10}, ce_inv}));
    EXPECT_EQ(result.best[0].clean, 40u);
    EXPECT_EQ(result.active, 14u);
}

// A capture that ends inside its last transfer: that one counts, open and not clean, when the
// survey saw the end.
TEST(LineSurvey, CountsTheTransferTheCaptureEndsIn) {
    capture_plan plan = {8, {{4, 1, 6}, 0}, 6, {{0, channel_kind::square, 11}}};
    generated capture = generate(plan);
    uint64_t cut = capture.transfer_ends.back() - 60;
    line_survey survey;
    survey_begin(&survey, plan.channels);
    for (const report& r : capture.reports)
        if (r.position <= cut)
            survey_change(&survey, r.position, r.channel, r.level);
    survey_end(&survey, cut);
    ASSERT_TRUE(survey_settled(&survey));
    const survey_result& result = survey_outcome(survey);
    ASSERT_EQ(result.verdict, survey_verdict::found);
    EXPECT_TRUE(result.whole);
    EXPECT_EQ(result.best[0].assignment, (survey_assignment{{4, 1, 6}, 0}));
    EXPECT_EQ(result.best[0].transfers, 6u);
    EXPECT_EQ(result.best[0].clean, 5u);
    EXPECT_EQ(result.best[0].anomalies, anomaly_unfinished);
}

// Many transfers: a search settles the survey long before the end, and the replay of what it
// collected is the generator's lines up to there.
TEST(LineSurvey, SettlesEarlyOnAClearLead) {
    capture_plan plan = {16, {{7, 11, 2}, di_inv}, 300, busy_sixteen({0, 1, 3, 4, 5, 6, 8, 9})};
    generated capture = generate(plan);
    line_survey survey;
    survey_run run = run_survey(plan, capture, &survey);
    ASSERT_TRUE(run.settled_early);
    EXPECT_LT(run.last_fed, capture.end / 4);
    const survey_result& result = survey_outcome(survey);
    ASSERT_EQ(result.verdict, survey_verdict::found);
    EXPECT_EQ(result.best[0].assignment, (survey_assignment{{7, 11, 2}, di_inv}));
    uint32_t ended = 0;
    for (uint64_t end : capture.transfer_ends)
        ended += end <= run.last_fed ? 1 : 0;
    EXPECT_GE(ended, 8u);
    // The transfer the survey stopped in is no transfer of its count.
    EXPECT_EQ(result.best[0].transfers, ended);
    EXPECT_EQ(result.best[0].clean, ended);
    EXPECT_FALSE(result.whole);
    EXPECT_EQ(replayed(survey, {7, 11, 2}), lines_to(capture, run.last_fed));
}

// A second CE with a pulse more before the first transfer decodes as many transfers cleanly,
// with one that is not: the first is found, but only at the end, never on a lead.
TEST(LineSurvey, SettlesEarlyOnlyOnMoreCleanTransfers) {
    capture_plan plan = {8,
                         {{1, 2, 3}, 0},
                         100,
                         {{6, channel_kind::copy, 30, wire::ce}, {0, channel_kind::square, 4}}};
    generated capture = generate(plan);
    line_survey survey;
    survey_run run = run_survey(plan, capture, &survey);
    EXPECT_FALSE(run.settled_early);
    const survey_result& result = survey_outcome(survey);
    ASSERT_EQ(result.verdict, survey_verdict::found);
    EXPECT_EQ(result.best[0].assignment, (survey_assignment{{1, 2, 3}, 0}));
    EXPECT_EQ(result.best[0].clean, 100u);
    survey_candidate pulsed = survey_try(survey, {{6, 2, 3}, 0});
    EXPECT_EQ(pulsed.clean, 100u);
    EXPECT_EQ(pulsed.transfers, 101u);
}

// Two channels carrying DI never settle on a lead: the survey stops at the change limit, with
// the position under way whole, and replays up to there.
TEST(LineSurvey, StopsAtTheChangeLimit) {
    capture_plan plan = {
        16, {{1, 0, 2}, 0}, 200, busy_sixteen({3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})};
    plan.others.push_back({4, channel_kind::copy, 0, wire::di});
    for (other_channel& other : plan.others)
        if (other.kind == channel_kind::square || other.kind == channel_kind::random)
            other = {other.channel, channel_kind::square, 1};
    generated capture = generate(plan);
    line_survey survey;
    survey_run run = run_survey(plan, capture, &survey);
    ASSERT_TRUE(run.settled_early);
    EXPECT_GE(survey.collected, survey_change_limit);
    EXPECT_LT(survey.collected, survey_change_limit + plan.channels);
    const survey_result& result = survey_outcome(survey);
    EXPECT_EQ(result.verdict, survey_verdict::ambiguous);
    EXPECT_FALSE(result.whole);
    for (const report& r : capture.reports) {
        if (r.position == run.last_fed) {
            EXPECT_EQ(survey.level[r.channel], r.level ? 1 : 0) << "channel " << r.channel;
        }
    }
    EXPECT_EQ(replayed(survey, {1, 0, 2}), lines_to(capture, run.last_fed));
}

// Reports at one position are one state; a channel toggled back at a position made no change
// there; the first position's reports, repeated, are the levels it starts from.
TEST(LineSurvey, ReplaysOneStatePerPosition) {
    line_survey survey;
    survey_begin(&survey, 3);
    survey_change(&survey, 10, 0, true);
    survey_change(&survey, 10, 1, false);
    survey_change(&survey, 10, 2, false);
    survey_change(&survey, 10, 1, true);
    survey_change(&survey, 20, 0, false);
    survey_change(&survey, 20, 2, true);
    survey_change(&survey, 30, 1, false);
    survey_change(&survey, 30, 1, true);
    survey_change(&survey, 40, 1, false);
    EXPECT_EQ(survey.collected, 3u);
    EXPECT_EQ(replayed(survey, {2, 1, 0}),
              (std::vector<line_record>{{10, chip_line_cl | chip_line_di},
                                        {20, chip_line_ce | chip_line_cl},
                                        {40, chip_line_ce}}));
}

TEST(LineSurvey, NamesTheAssignment) {
    survey_assignment found = {{5, 2, 0}, cl_inv};
    capture_header named = {};
    named.channels = {"D0", "D1", "D2", "D3", "D4", "D5"};
    EXPECT_EQ(survey_assignment_text(found, named),
              "CE channel 5 (D5), CL channel 2 (D2, inverted), DI channel 0 (D0)");
    capture_header numbered = {};
    numbered.channels = {"0", "", "2", "3", "4", "5"};
    EXPECT_EQ(survey_assignment_text({{5, 2, 0}, cl_inv | di_inv}, numbered),
              "CE channel 5, CL channel 2 (inverted), DI channel 0 (inverted)");
    EXPECT_EQ(survey_lines_option(found), "5,~2,0");
    EXPECT_EQ(survey_lines_option({{12, 0, 3}, ce_inv | di_inv}), "~12,0,~3");
}

} // namespace
