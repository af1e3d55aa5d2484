// The timing figures on hand-made line states (1 ns per position): what each figure measures,
// that the capture's first state starts no measurement, that a CE edge comes before a CL edge
// of the same state, and to which transfer a breach of a limit belongs.
#include "decode/capture.h"
#include "decode/timing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr uint8_t di = chip_line_di;
constexpr uint8_t cl = chip_line_cl;
constexpr uint8_t ce = chip_line_ce;

using states = std::vector<std::pair<uint64_t, uint8_t>>;

timing_meter start(std::vector<std::pair<int, int64_t>> limits = {}) {
    int64_t min_ns[timing_names] = {-1, -1, -1, -1, -1, -1};
    for (auto [name, ns] : limits)
        min_ns[name] = ns;
    timing_meter meter;
    timing_begin(&meter, 1, 1000000000, min_ns);
    return meter;
}

void play(timing_meter* meter, const states& sequence) {
    for (auto [position, lines] : sequence)
        timing_lines(meter, position, lines);
}

uint64_t narrowest(const timing_meter& meter, int name) {
    const timing_figure& figure = timing_narrowest(meter, name);
    EXPECT_TRUE(figure.seen) << timing_name_text(name);
    return figure.positions;
}

TEST(Timing, MeasuresEachFigureBetweenItsEdges) {
    timing_meter m = start();
    // Address bit with CE low, then CE up, two bits, CE down.
    play(&m, {{0, 0},
              {100, di},           // DI set
              {130, di | cl},      // rise: di-setup 30
              {170, di},           // fall: cl-high 40
              {180, 0},            // DI change: di-hold 50 after the rise
              {300, ce},           // CE rise
              {320, ce | di},      // DI set
              {345, ce | di | cl}, // rise: ce-setup 45, di-setup 25, cl-low 175
              {400, ce | di},      //
              {420, ce},           // di-hold 75
              {460, ce | cl},      // rise: cl-low 60, di-setup 40
              {520, ce},           // fall: cl-high 60
              {535, 0}});          // CE fall: ce-hold 75 after the last rise
    EXPECT_EQ(narrowest(m, timing_cl_high), 40u);
    EXPECT_EQ(narrowest(m, timing_cl_low), 60u);
    EXPECT_EQ(narrowest(m, timing_di_setup), 25u);
    EXPECT_EQ(narrowest(m, timing_di_hold), 50u);
    EXPECT_EQ(narrowest(m, timing_ce_setup), 45u);
    EXPECT_EQ(narrowest(m, timing_ce_hold), 75u);
    EXPECT_EQ(timing_narrowest(m, timing_cl_high).transfer, 1u); // measured with CE low: the next
    EXPECT_EQ(timing_ns(m, 3), "3");
}

TEST(Timing, TakesTheFirstStateAsTheStartNotAsEdges) {
    timing_meter m =
        start({{timing_cl_high, 1000}, {timing_ce_hold, 1000}, {timing_ce_setup, 1000}});
    play(&m, {{0, ce | cl | di}, {10, ce | di}, {20, di}, {30, 0}});
    for (int name = 0; name < timing_names; ++name)
        EXPECT_FALSE(timing_narrowest(m, name).seen) << timing_name_text(name);
    EXPECT_TRUE(timing_take_ended(&m).empty());
    EXPECT_EQ(timing_breaches(m), 0u);
}

TEST(Timing, TakesACeEdgeBeforeTheClEdgeOfItsState) {
    timing_meter m = start();
    // At 40 CE falls as CL rises: CE first, so that rise is outside the transfer and ce-hold
    // runs from the rise at 20 (taken after, it would be 0). At 60 CE rises as CL rises: the
    // rise is inside, ce-setup 0 (taken before, there would be none; the first is 10).
    play(&m, {{0, 0},
              {10, ce},
              {20, ce | cl},
              {30, ce},
              {40, cl},
              {50, 0},
              {60, ce | cl},
              {70, ce},
              {80, 0}});
    EXPECT_EQ(narrowest(m, timing_ce_hold), 20u);
    EXPECT_EQ(timing_narrowest(m, timing_ce_hold).at, 40u);
    EXPECT_EQ(narrowest(m, timing_ce_setup), 0u);
    EXPECT_EQ(timing_narrowest(m, timing_ce_setup).at, 60u);
}

TEST(Timing, GivesEachBreachToItsTransfer) {
    timing_meter m = start({{timing_cl_high, 50}});
    play(&m, {{0, 0},
              {10, cl},
              {20, 0}, // cl-high 10 with CE low: belongs to transfer 1
              {100, ce},
              {110, ce | cl},
              {200, ce}, // cl-high 90: no breach
              {300, 0}});
    std::vector<timing_breach> first = timing_take_ended(&m);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, timing_cl_high);
    EXPECT_EQ(first[0].positions, 10u);
    EXPECT_EQ(first[0].count, 1u);
    EXPECT_EQ(first[0].first_at, 20u);
    play(&m, {{400, ce}, {410, ce | cl}, {420, ce}, {430, ce | cl}, {435, ce}, {500, 0}});
    std::vector<timing_breach> second = timing_take_ended(&m);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].positions, 5u);
    EXPECT_EQ(second[0].count, 2u);
    EXPECT_EQ(second[0].first_at, 420u);
    // A breach after the last transfer waits for one that never comes.
    play(&m, {{600, cl}, {601, 0}});
    EXPECT_TRUE(timing_take_ended(&m).empty());
    std::vector<timing_breach> left = timing_take_pending(&m);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].positions, 1u);
    EXPECT_EQ(timing_breaches(m), 4u);
}

TEST(Timing, CountsTheBreachesOfEachLimit) {
    timing_meter m = start({{timing_cl_high, 50}, {timing_di_setup, 20}, {timing_cl_low, 5}});
    // Three narrow clock pulses, one with DI set just before its rise; cl-low is always met.
    play(&m, {{0, 0},
              {100, ce},
              {110, ce | di},
              {120, ce | di | cl},
              {130, ce | di},
              {200, ce | di | cl},
              {210, ce | di},
              {300, ce | di | cl},
              {310, ce | di},
              {400, 0}});
    EXPECT_EQ(timing_breaches_of(m, timing_cl_high), 3u);
    EXPECT_EQ(timing_breaches_of(m, timing_di_setup), 1u);
    EXPECT_EQ(timing_breaches_of(m, timing_cl_low), 0u);
    EXPECT_EQ(timing_breaches(m), 4u);
}

TEST(Timing, ShowsNanosecondsToTheCapturesResolution) {
    int64_t none[timing_names] = {-1, -1, -1, -1, -1, -1};
    timing_meter m;
    timing_begin(&m, 1, 24000000, none); // 24 MHz
    EXPECT_EQ(timing_ns(m, 1), "41.667");
    EXPECT_EQ(timing_ns(m, 24), "1000");
    timing_begin(&m, 10, 1000000000000, none); // VCD time scale 10 ps
    EXPECT_EQ(timing_ns(m, 1), "0.01");
    timing_begin(&m, 0, 1, none);
    EXPECT_FALSE(timing_timed(m));
}

} // namespace
