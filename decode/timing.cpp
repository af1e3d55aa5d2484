#include "timing.h"

#include "capture.h"

#include <cstdio>

namespace {

struct timing_state {
    uint64_t num;
    uint64_t den;
    int64_t limits[timing_names];
    bool started;
    uint8_t lines;
    uint32_t transfers;
    // The last of each edge, when the capture has shown one.
    bool have_rise, have_fall, have_di, have_ce_rise, rise_since_di, have_rise_in_transfer;
    uint64_t rise, fall, di_change, ce_rise, rise_in_transfer;
    timing_figure narrowest[timing_names];
    timing_breach pending[timing_names];
    timing_breach ended[timing_names];
    uint64_t breaches;
};

timing_state state;

using wide = unsigned __int128;

void measure(int name, uint64_t positions, uint64_t at) {
    bool ce_high = (state.lines & capture_ce) != 0;
    uint32_t transfer = ce_high ? state.transfers : state.transfers + 1;
    timing_figure& figure = state.narrowest[name];
    if (!figure.seen || positions < figure.positions)
        figure = {true, positions, at, transfer};
    int64_t limit = state.limits[name];
    if (limit < 0)
        return;
    // positions × num / den seconds against limit ns, in whole numbers.
    wide measured = wide{positions} * state.num * 1000000000u;
    wide allowed = wide{static_cast<uint64_t>(limit)} * state.den;
    if (measured < allowed) {
        timing_breach& breach = state.pending[name];
        if (breach.count == 0)
            breach = {name, positions, 0, at};
        else if (positions < breach.positions)
            breach.positions = positions;
        ++breach.count;
        ++state.breaches;
    }
}

} // namespace

void timing_begin(uint64_t period_num, uint64_t period_den, const int64_t min_ns[timing_names]) {
    state = {};
    state.num = period_num;
    state.den = period_den == 0 ? 1 : period_den;
    for (int i = 0; i < timing_names; ++i)
        state.limits[i] = min_ns[i];
}

bool timing_timed() {
    return state.num != 0;
}

void timing_lines(uint64_t p, uint8_t now) {
    if (!state.started) {
        // The first state only says where the lines stand.
        state.started = true;
        state.lines = now;
        if ((now & capture_ce) != 0)
            ++state.transfers;
        return;
    }
    uint8_t changed = now ^ state.lines;
    if (changed == 0 || state.num == 0)
        return;
    if ((changed & capture_di) != 0) {
        if (state.rise_since_di)
            measure(timing_di_hold, p - state.rise, p);
        state.have_di = true;
        state.di_change = p;
        state.rise_since_di = false;
    }
    if ((changed & capture_ce) != 0) {
        if ((now & capture_ce) != 0) {
            state.lines |= capture_ce;
            ++state.transfers;
            state.have_ce_rise = true;
            state.ce_rise = p;
            state.have_rise_in_transfer = false;
        } else {
            if (state.have_rise_in_transfer)
                measure(timing_ce_hold, p - state.rise_in_transfer, p);
            state.lines &= static_cast<uint8_t>(~capture_ce);
            for (int name = 0; name < timing_names; ++name) {
                state.ended[name] = state.pending[name];
                state.pending[name] = {};
            }
            state.have_ce_rise = false;
            state.have_rise_in_transfer = false;
        }
    }
    if ((changed & capture_cl) != 0) {
        if ((now & capture_cl) != 0) {
            if (state.have_fall)
                measure(timing_cl_low, p - state.fall, p);
            if (state.have_di)
                measure(timing_di_setup, p - state.di_change, p);
            if ((now & capture_ce) != 0) {
                if (state.have_ce_rise && !state.have_rise_in_transfer)
                    measure(timing_ce_setup, p - state.ce_rise, p);
                state.have_rise_in_transfer = true;
                state.rise_in_transfer = p;
            }
            state.have_rise = true;
            state.rise = p;
            state.rise_since_di = true;
        } else {
            if (state.have_rise)
                measure(timing_cl_high, p - state.rise, p);
            state.have_fall = true;
            state.fall = p;
        }
    }
    state.lines = now;
}

namespace {

std::vector<timing_breach> taken_from(timing_breach (&breaches)[timing_names]) {
    std::vector<timing_breach> taken;
    for (timing_breach& breach : breaches) {
        if (breach.count != 0)
            taken.push_back(breach);
        breach = {};
    }
    return taken;
}

} // namespace

std::vector<timing_breach> timing_take_ended() {
    return taken_from(state.ended);
}

std::vector<timing_breach> timing_take_pending() {
    return taken_from(state.pending);
}

const timing_figure& timing_narrowest(int name) {
    return state.narrowest[name];
}

uint64_t timing_breaches() {
    return state.breaches;
}

std::string timing_ns(uint64_t positions) {
    // To the nearest picosecond first, then as nanoseconds with up to three decimals.
    wide ps = (wide{positions} * state.num * 1000000000000u + state.den / 2) / state.den;
    uint64_t whole = static_cast<uint64_t>(ps / 1000);
    unsigned fraction = static_cast<unsigned>(ps % 1000);
    std::string text = std::to_string(whole);
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03u", fraction);
        std::string tail = digits;
        while (tail.back() == '0')
            tail.pop_back();
        text += tail;
    }
    return text;
}
