#include "line_survey.h"

#include "chipmodel/chip.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace {

// survey_settled searches first at this many collected changes, then at each doubling: a few
// transfers' clocks, so that a capture with transfers near its start settles after a few
// searches of small collections.
constexpr uint64_t first_search = uint64_t{1} << 11;
// A search settles the survey before the end only when its best assignment decodes at least
// this many transfers cleanly, more than any other.
constexpr uint32_t settle_clean = 8;
constexpr uint32_t address_bits = 8;
// CE and CL pairs tried with every DI: the best of them by their clock counts, at least this
// many (for the nearest when nothing decodes), and beyond them every pair whose clock counts
// could still match the best decode found, up to the most.
constexpr size_t pairs_least = 2;
constexpr size_t pairs_most = 16;
// The DI tries of a pair are ordered by how this many of their first transfers decode.
constexpr uint32_t prefix_transfers = 2;
// Candidates a result keeps: the nearest when none decodes, the tied when several do.
constexpr size_t nearest_kept = 4;
constexpr size_t tied_kept = 8;

const std::vector<uint64_t> no_toggles;

// One channel's collected changes; a channel the capture does not have never changes.
struct channel_view {
    const std::vector<uint64_t>* toggles;
    uint8_t initial;
};

channel_view view(const line_survey& survey, uint32_t channel) {
    if (channel >= survey.toggles.size())
        return {&no_toggles, 0};
    return {&survey.toggles[channel], survey.initial[channel]};
}

// The first index from `from` on whose toggle is at `position` or later: a galloping search, as
// the positions asked of one channel only grow.
size_t seek(const std::vector<uint64_t>& toggles, size_t from, uint64_t position) {
    size_t low = from;
    size_t high = from;
    size_t step = 1;
    while (high < toggles.size() && toggles[high] < position) {
        low = high + 1;
        high += step;
        step *= 2;
    }
    high = std::min(high, toggles.size());
    return static_cast<size_t>(std::lower_bound(toggles.begin() + static_cast<std::ptrdiff_t>(low),
                                                toggles.begin() + static_cast<std::ptrdiff_t>(high),
                                                position) -
                               toggles.begin());
}

// Of the toggles with indices in [from, to), those with index parity `parity`: a channel's
// rising edges are every other toggle.
uint64_t every_other(size_t from, size_t to, unsigned parity) {
    return (to + 1 - parity) / 2 - (from + 1 - parity) / 2;
}

// ---- CE and CL pairs, weighed by their clock counts ----

// A CE candidate's window: CE high (as its polarity has it) from its toggle `index` - 1 to its
// toggle `index`, long enough for a transfer's clock, after a low long enough for the address.
// Positions are whole numbers and every toggle of a channel has one of its own, so a window of
// 64 clock periods spans at least 128 positions and an address at least 8.
std::vector<uint32_t> ce_windows(const line_survey& survey, const channel_view& ce, bool inverted) {
    const std::vector<uint64_t>& t = *ce.toggles;
    std::vector<uint32_t> windows;
    // Interval k runs from toggle k - 1 (the first position for k = 0) to toggle k; CE is high
    // in it when the initial level, the polarity and k's parity make it so.
    unsigned high_parity = 1u ^ ce.initial ^ (inverted ? 1u : 0u);
    for (size_t k = 2 - high_parity; k < t.size(); k += 2) {
        uint64_t low_from = k >= 2 ? t[k - 2] : survey.first_position;
        if (t[k] - t[k - 1] >= 2 * chip_transfer_bits && t[k - 1] - low_from >= address_bits)
            windows.push_back(static_cast<uint32_t>(k));
    }
    return windows;
}

struct pair_weight {
    uint32_t ce;
    uint32_t cl;
    uint8_t inverted; // chip_line_ce, chip_line_cl
    uint32_t framed;  // windows that could hold a clean transfer, whatever DI does
    uint32_t sized;   // windows of 64 CL rises
    uint32_t clocked; // windows with a CL rise
};

// Where CL stands at one of CE's toggles: the CL toggles before it, and whether CL toggles with it.
struct cl_at {
    size_t before;
    bool edge;
};

cl_at cl_at_position(const std::vector<uint64_t>& cl, size_t* from, uint64_t position) {
    *from = seek(cl, *from, position);
    return {*from, *from < cl.size() && cl[*from] == position};
}

// Both polarities of CL against one CE candidate's windows. A clean transfer needs CL low, and
// still, at both of CE's edges, 64 CL rises between them and at least 8 in the low before: the
// count of such windows bounds the clean transfers of any DI.
void weigh_pair(const line_survey& survey, uint32_t ce, bool ce_inverted,
                const std::vector<uint32_t>& windows, uint32_t cl,
                std::vector<pair_weight>* weights) {
    const std::vector<uint64_t>& ce_toggles = survey.toggles[ce];
    const std::vector<uint64_t>& cl_toggles = survey.toggles[cl];
    uint8_t cl_initial = survey.initial[cl];
    pair_weight weight[2] = {};
    size_t from = 0;
    for (uint32_t k : windows) {
        size_t low_from = 0;
        if (k >= 2)
            low_from = from = seek(cl_toggles, from, ce_toggles[k - 2]);
        cl_at rise = cl_at_position(cl_toggles, &from, ce_toggles[k - 1]);
        cl_at fall = cl_at_position(cl_toggles, &from, ce_toggles[k]);
        for (unsigned cl_inverted = 0; cl_inverted < 2; ++cl_inverted) {
            unsigned parity = cl_initial ^ cl_inverted; // of the toggles that raise CL
            uint64_t rises = every_other(rise.before, fall.before, parity);
            // CL high at the first position is a rise to the chip, which starts with it low.
            uint64_t address = every_other(low_from, rise.before, parity) + (k == 1 ? parity : 0);
            // CL as it was before the edge: its level at the first position, toggled `before`
            // times.
            bool low_at_rise = !rise.edge && ((parity ^ rise.before) & 1) == 0;
            bool low_at_fall = !fall.edge && ((parity ^ fall.before) & 1) == 0;
            pair_weight& w = weight[cl_inverted];
            w.clocked += rises > 0 ? 1 : 0;
            w.sized += rises == chip_transfer_bits ? 1 : 0;
            w.framed +=
                rises == chip_transfer_bits && address >= address_bits && low_at_rise && low_at_fall
                    ? 1
                    : 0;
        }
    }
    for (unsigned cl_inverted = 0; cl_inverted < 2; ++cl_inverted) {
        pair_weight w = weight[cl_inverted];
        if (w.clocked == 0)
            continue;
        w.ce = ce;
        w.cl = cl;
        w.inverted = static_cast<uint8_t>((ce_inverted ? chip_line_ce : 0) |
                                          (cl_inverted != 0 ? chip_line_cl : 0));
        weights->push_back(w);
    }
}

bool weighs_more(const pair_weight& a, const pair_weight& b) {
    return std::tie(b.framed, b.sized, b.clocked, a.ce, a.cl, a.inverted) <
           std::tie(a.framed, a.sized, a.clocked, b.ce, b.cl, b.inverted);
}

// Every pair of changing channels as CE and CL, each line either way round, that has a window
// with a clock in it, heaviest first.
std::vector<pair_weight> weigh_pairs(const line_survey& survey,
                                     const std::vector<uint32_t>& active) {
    std::vector<pair_weight> weights;
    for (uint32_t ce : active) {
        for (bool ce_inverted : {false, true}) {
            std::vector<uint32_t> windows = ce_windows(survey, view(survey, ce), ce_inverted);
            if (windows.empty())
                continue;
            for (uint32_t cl : active)
                if (cl != ce && survey.toggles[cl].size() >= 2 * chip_transfer_bits)
                    weigh_pair(survey, ce, ce_inverted, windows, cl, &weights);
        }
    }
    std::sort(weights.begin(), weights.end(), weighs_more);
    return weights;
}

// When no pair frames a clocked window, the nearest guesses: the busiest channel as CL, the
// quietest as CE.
std::vector<pair_weight> guessed_pairs(const line_survey& survey,
                                       const std::vector<uint32_t>& active) {
    std::vector<uint32_t> by_toggles = active;
    std::stable_sort(by_toggles.begin(), by_toggles.end(), [&](uint32_t a, uint32_t b) {
        return survey.toggles[a].size() < survey.toggles[b].size();
    });
    std::vector<pair_weight> guesses;
    uint32_t cl = by_toggles.back();
    for (size_t i = 0; i + 1 < by_toggles.size() && guesses.size() < pairs_least; ++i)
        guesses.push_back({by_toggles[i], cl, 0, 0, 0, 0});
    return guesses;
}

// ---- Assignments decoded by the chip ----

struct line_state {
    uint64_t position;
    uint8_t lines;
};

// CE and CL merged: one state per position where either changes, the first at the first
// position, as the channels carry them.
std::vector<line_state> pair_states(const line_survey& survey, uint32_t ce, uint32_t cl) {
    channel_view e = view(survey, ce);
    channel_view l = view(survey, cl);
    uint8_t lines = static_cast<uint8_t>((e.initial != 0 ? chip_line_ce : 0) |
                                         (l.initial != 0 ? chip_line_cl : 0));
    std::vector<line_state> states;
    states.reserve(e.toggles->size() + l.toggles->size() + 1);
    states.push_back({survey.first_position, lines});
    size_t i = 0;
    size_t j = 0;
    while (i < e.toggles->size() || j < l.toggles->size()) {
        uint64_t at_e = i < e.toggles->size() ? (*e.toggles)[i] : UINT64_MAX;
        uint64_t at_l = j < l.toggles->size() ? (*l.toggles)[j] : UINT64_MAX;
        uint64_t position = std::min(at_e, at_l);
        if (at_e == position) {
            lines ^= chip_line_ce;
            ++i;
        }
        if (at_l == position) {
            lines ^= chip_line_cl;
            ++j;
        }
        states.push_back({position, lines});
    }
    return states;
}

// `pair`'s states with DI merged in: `take(position, lines)` for each, until it returns false.
template <typename taker>
void each_state(const std::vector<line_state>& pair, const channel_view& di, taker&& take) {
    const std::vector<uint64_t>& toggles = *di.toggles;
    uint8_t di_bit = di.initial != 0 ? chip_line_di : 0;
    uint8_t pair_lines = pair[0].lines;
    if (!take(pair[0].position, static_cast<uint8_t>(pair_lines | di_bit)))
        return;
    size_t i = 1;
    size_t j = 0;
    while (i < pair.size() || j < toggles.size()) {
        uint64_t at_pair = i < pair.size() ? pair[i].position : UINT64_MAX;
        uint64_t at_di = j < toggles.size() ? toggles[j] : UINT64_MAX;
        uint64_t position = std::min(at_pair, at_di);
        if (at_pair == position)
            pair_lines = pair[i++].lines;
        if (at_di == position) {
            di_bit ^= chip_line_di;
            ++j;
        }
        if (!take(position, static_cast<uint8_t>(pair_lines | di_bit)))
            return;
    }
}

bool whole(const line_survey& survey) {
    return survey.ended && survey.collected < survey_change_limit;
}

void count(survey_candidate* candidate, const chip_transfer& transfer) {
    ++candidate->transfers;
    if (transfer.latched && transfer.anomalies == 0)
        ++candidate->clean;
    candidate->anomalies |= transfer.anomalies;
}

// CE's falls in a pair's states, CE taken as `inverted` says: the transfers a decode can count.
uint32_t ce_falls(const std::vector<line_state>& pair, uint8_t inverted) {
    uint32_t falls = 0;
    uint8_t before = 0; // the chip starts with every line low
    for (const line_state& state : pair) {
        uint8_t ce = (state.lines ^ inverted) & chip_line_ce;
        falls += before != 0 && ce == 0 ? 1 : 0;
        before = ce;
    }
    return falls;
}

// Where a decode may stop short: after `falls` of CE's falls (a prefix, to order the tries by),
// or once its clean transfers, with every transfer still to come clean, could not reach
// `target` (a try that cannot matter). Neither: the whole decode.
struct decode_limit {
    uint32_t falls = UINT32_MAX;
    uint32_t target = 0;
    uint32_t pair_falls = 0; // CE's falls in the pair's states, for the target
};

// How the states decode under `assignment`; false when it gave up short of the target.
bool decode(const line_survey& survey, const std::vector<line_state>& pair,
            const survey_assignment& assignment, const decode_limit& limit,
            survey_candidate* candidate) {
    *candidate = {assignment, 0, 0, 0};
    chip lc75824;
    chip_reset(&lc75824);
    uint8_t inverted = assignment.inverted;
    bool short_of_target = false;
    each_state(pair, view(survey, assignment.lines.di), [&](uint64_t position, uint8_t lines) {
        if (!chip_lines(&lc75824, {0, position, static_cast<uint8_t>(lines ^ inverted), 0}))
            return true;
        count(candidate, chip_last_transfer(lc75824));
        uint32_t to_come = limit.pair_falls - candidate->transfers;
        short_of_target = limit.target > 0 && candidate->clean + to_come < limit.target;
        return candidate->transfers < limit.falls && !short_of_target;
    });
    if (short_of_target)
        return false;
    // A transfer the collection cut short is left out; one the capture's end left open is one.
    if (limit.falls == UINT32_MAX && whole(survey) && chip_finish(&lc75824)) {
        const chip_transfer& last = chip_last_transfer(lc75824);
        if (last.number != 0)
            count(candidate, last);
        else
            candidate->anomalies |= last.anomalies;
    }
    return true;
}

// ---- Ranking ----

// Whether `a` ranks before `b`: more clean transfers; then, among those decoding none, one
// that saw a transfer; then fewer kinds of anomaly; then fewer transfers that were not clean.
bool ahead(const survey_candidate& a, const survey_candidate& b) {
    if (a.clean != b.clean)
        return a.clean > b.clean;
    if ((a.transfers > 0) != (b.transfers > 0))
        return a.transfers > 0;
    int a_kinds = std::popcount(static_cast<unsigned>(a.anomalies));
    int b_kinds = std::popcount(static_cast<unsigned>(b.anomalies));
    if (a_kinds != b_kinds)
        return a_kinds < b_kinds;
    return a.transfers - a.clean < b.transfers - b.clean;
}

bool tied(const survey_candidate& a, const survey_candidate& b) {
    return !ahead(a, b) && !ahead(b, a);
}

// The rank, and among the tied the channels in order, so that every search lists them alike.
bool ranks_before(const survey_candidate& a, const survey_candidate& b) {
    if (!tied(a, b))
        return ahead(a, b);
    const survey_assignment& x = a.assignment;
    const survey_assignment& y = b.assignment;
    return std::tie(x.lines.ce, x.lines.cl, x.lines.di, x.inverted) <
           std::tie(y.lines.ce, y.lines.cl, y.lines.di, y.inverted);
}

// Every other changing channel as DI with `pair`, either way round, into `candidates`. The
// tries go in the order their first transfers decode, so that the likely DI comes first and the
// rest may give up as soon as they fall short of it; one that gives up cannot be the best, nor
// tie with it, and is left out.
void try_pair(const line_survey& survey, const pair_weight& pair,
              const std::vector<uint32_t>& active, std::vector<survey_candidate>* candidates,
              uint32_t* best_clean) {
    std::vector<line_state> states = pair_states(survey, pair.ce, pair.cl);
    decode_limit prefix;
    prefix.falls = prefix_transfers;
    std::vector<survey_candidate> tries;
    for (uint32_t di : active) {
        if (di == pair.ce || di == pair.cl)
            continue;
        for (uint8_t di_inverted : {uint8_t{0}, chip_line_di}) {
            survey_assignment assignment = {{pair.ce, pair.cl, di},
                                            static_cast<uint8_t>(pair.inverted | di_inverted)};
            tries.emplace_back();
            decode(survey, states, assignment, prefix, &tries.back());
        }
    }
    std::sort(tries.begin(), tries.end(), ranks_before);
    // A pair that frames no window decodes nothing cleanly whatever DI does: only the nearest
    // are decoded whole, for a result that finds nothing.
    if (pair.framed == 0 && tries.size() > nearest_kept)
        tries.resize(nearest_kept);
    decode_limit whole_decode;
    whole_decode.pair_falls = ce_falls(states, pair.inverted);
    for (const survey_candidate& prefix_try : tries) {
        whole_decode.target = *best_clean;
        survey_candidate candidate;
        if (!decode(survey, states, prefix_try.assignment, whole_decode, &candidate))
            continue;
        candidates->push_back(candidate);
        *best_clean = std::max(*best_clean, candidate.clean);
    }
}

struct search_outcome {
    survey_result result;
    uint32_t runner_up_clean; // of the best candidate not tied with the first
};

search_outcome search(const line_survey& survey) {
    search_outcome outcome = {};
    survey_result& result = outcome.result;
    result.verdict = survey_verdict::none;
    result.channels = static_cast<uint32_t>(survey.toggles.size());
    result.whole = whole(survey);
    std::vector<uint32_t> active;
    for (uint32_t channel = 0; channel < survey.toggles.size(); ++channel)
        if (!survey.toggles[channel].empty())
            active.push_back(channel);
    result.active = static_cast<uint32_t>(active.size());
    if (active.size() < 3)
        return outcome;

    std::vector<pair_weight> pairs = weigh_pairs(survey, active);
    if (pairs.empty())
        pairs = guessed_pairs(survey, active);
    std::vector<survey_candidate> candidates;
    uint32_t best_clean = 0;
    for (size_t p = 0; p < pairs.size() && p < pairs_most; ++p) {
        // A pair's framed windows bound its clean transfers: one that cannot reach the best
        // found so far cannot change the outcome. With none clean yet, the least are tried
        // for the nearest.
        const pair_weight& pair = pairs[p];
        if ((pair.framed == 0 || pair.framed < best_clean) && (p >= pairs_least || best_clean > 0))
            break;
        try_pair(survey, pair, active, &candidates, &best_clean);
    }
    std::sort(candidates.begin(), candidates.end(), ranks_before);

    if (candidates.empty() || candidates[0].clean == 0) {
        size_t kept = std::min(candidates.size(), nearest_kept);
        result.best.assign(candidates.begin(),
                           candidates.begin() + static_cast<std::ptrdiff_t>(kept));
        return outcome;
    }
    size_t tied_count = 1;
    while (tied_count < candidates.size() && tied(candidates[0], candidates[tied_count]))
        ++tied_count;
    if (tied_count < candidates.size())
        outcome.runner_up_clean = candidates[tied_count].clean;
    result.verdict = tied_count == 1 ? survey_verdict::found : survey_verdict::ambiguous;
    size_t kept = std::min(tied_count, tied_kept);
    result.best.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept));
    return outcome;
}

} // namespace

void survey_begin(line_survey* survey, uint32_t channels) {
    *survey = {};
    survey->initial.assign(channels, 0);
    survey->level.assign(channels, 0);
    survey->toggles.assign(channels, {});
    survey->next_search = first_search;
}

void survey_change(line_survey* survey, uint64_t position, uint32_t channel, bool level) {
    if (survey->settled || channel >= survey->level.size())
        return;
    if (!survey->started) {
        survey->started = true;
        survey->first_position = position;
        survey->last_position = position;
    }
    auto bit = static_cast<uint8_t>(level ? 1 : 0);
    // The first position's reports are the levels the survey starts from.
    if (position == survey->first_position) {
        survey->initial[channel] = bit;
        survey->level[channel] = bit;
        return;
    }
    // At the limit the position under way is still taken whole, so that what was collected
    // ends between positions, where the reader goes on from.
    if (position != survey->last_position && survey->collected >= survey_change_limit)
        return;
    survey->last_position = position;
    if (bit == survey->level[channel])
        return;
    survey->level[channel] = bit;
    std::vector<uint64_t>& toggles = survey->toggles[channel];
    // Toggled back at the same position: no change there.
    if (!toggles.empty() && toggles.back() == position) {
        toggles.pop_back();
        --survey->collected;
    } else {
        toggles.push_back(position);
        ++survey->collected;
    }
}

void survey_end(line_survey* survey, uint64_t position) {
    if (survey->settled)
        return;
    survey->ended = true;
    survey->end_at = position;
}

bool survey_settled(line_survey* survey) {
    if (survey->settled)
        return true;
    bool full = survey->collected >= survey_change_limit;
    if (!survey->ended && !full) {
        if (survey->collected < survey->next_search)
            return false;
        while (survey->next_search <= survey->collected)
            survey->next_search *= 2;
    }
    search_outcome outcome = search(*survey);
    survey->result = std::move(outcome.result);
    const survey_result& result = survey->result;
    bool leads = result.verdict == survey_verdict::found && result.best[0].clean >= settle_clean &&
                 outcome.runner_up_clean < result.best[0].clean;
    survey->settled = survey->ended || full || leads;
    return survey->settled;
}

const survey_result& survey_outcome(const line_survey& survey) {
    return survey.result;
}

survey_result survey_search(const line_survey& survey) {
    return search(survey).result;
}

survey_candidate survey_try(const line_survey& survey, const survey_assignment& assignment) {
    survey_candidate candidate;
    decode(survey, pair_states(survey, assignment.lines.ce, assignment.lines.cl), assignment, {},
           &candidate);
    return candidate;
}

void survey_replay(const line_survey& survey, const capture_lines& lines, capture_sink* sink) {
    if (!survey.started)
        return;
    each_state(pair_states(survey, lines.ce, lines.cl), view(survey, lines.di),
               [&](uint64_t position, uint8_t state) {
                   sink->change(position, state);
                   return true;
               });
}
