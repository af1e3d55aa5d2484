#include "timing.h"

#include "capture.h"
#include "readers/wide.h"

#include <cstdio>

namespace {

// By timing_name: the name the options and reports use, and for the last of a group what the
// group measures, as the help says it.
const struct {
    const char* name;
    const char* group;
} timing_texts[timing_names] = {
    {"cl-high", nullptr},  {"cl-low", "clock pulse widths"},
    {"di-setup", nullptr}, {"di-hold", "DI before and after each CL rise"},
    {"ce-setup", nullptr}, {"ce-hold", "CE rise to the first CL rise, last CL rise to CE fall"},
};

// A measurement below its figure's limit (positions × num / den seconds against limit ns, in
// whole numbers): out of the way of the measurements that pass.
[[gnu::noinline]] void check_limit(timing_meter* m, int name, uint64_t positions, uint64_t at) {
    int64_t limit = m->limits[name];
    if (limit < 0)
        return;
    wide measured = wide{positions} * m->num * 1000000000u;
    wide allowed = wide{static_cast<uint64_t>(limit)} * m->den;
    if (measured < allowed) {
        timing_breach& breach = m->pending[name];
        if (breach.count == 0)
            breach = {name, positions, 0, at};
        else if (positions < breach.positions)
            breach.positions = positions;
        ++breach.count;
        ++m->breaches;
        ++m->breaches_of[name];
    }
}

// Every edge measures: kept small enough to be inlined there, the rare work out of line.
[[gnu::always_inline]] inline void measure(timing_meter* m, int name, uint64_t positions,
                                           uint64_t at) {
    timing_figure& figure = m->narrowest[name];
    if (positions < figure.positions || !figure.seen) {
        bool ce_high = (m->lines & chip_line_ce) != 0;
        figure = {true, positions, at, ce_high ? m->transfers : m->transfers + 1};
    }
    if (m->limited)
        check_limit(m, name, positions, at);
}

void di_changed(timing_meter* m, uint64_t p) {
    if (m->rise_since_di)
        measure(m, timing_di_hold, p - m->rise, p);
    m->have_di = true;
    m->di_change = p;
    m->rise_since_di = false;
}

// CE edges are rare beside CL edges: out of line, so that the path of every state stays short.
[[gnu::noinline]] void ce_rose(timing_meter* m, uint64_t p) {
    m->lines |= chip_line_ce;
    ++m->transfers;
    m->have_ce_rise = true;
    m->ce_rise = p;
    m->have_rise_in_transfer = false;
}

// The transfer's breaches are complete.
[[gnu::noinline]] void ce_fell(timing_meter* m, uint64_t p) {
    if (m->have_rise_in_transfer)
        measure(m, timing_ce_hold, p - m->rise_in_transfer, p);
    m->lines &= static_cast<uint8_t>(~chip_line_ce);
    for (int name = 0; name < timing_names; ++name) {
        m->ended[name] = m->pending[name];
        m->pending[name] = {};
    }
    m->have_ce_rise = false;
    m->have_rise_in_transfer = false;
}

[[gnu::always_inline]] inline void cl_rose(timing_meter* m, uint64_t p, uint8_t now) {
    if (m->have_fall)
        measure(m, timing_cl_low, p - m->fall, p);
    if (m->have_di)
        measure(m, timing_di_setup, p - m->di_change, p);
    if ((now & chip_line_ce) != 0) {
        if (m->have_ce_rise && !m->have_rise_in_transfer)
            measure(m, timing_ce_setup, p - m->ce_rise, p);
        m->have_rise_in_transfer = true;
        m->rise_in_transfer = p;
    }
    m->have_rise = true;
    m->rise = p;
    m->rise_since_di = true;
}

[[gnu::always_inline]] inline void cl_fell(timing_meter* m, uint64_t p) {
    if (m->have_rise)
        measure(m, timing_cl_high, p - m->rise, p);
    m->have_fall = true;
    m->fall = p;
}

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

void timing_begin(timing_meter* meter, uint64_t period_num, uint64_t period_den,
                  const int64_t min_ns[timing_names]) {
    *meter = {};
    meter->num = period_num;
    meter->den = period_den == 0 ? 1 : period_den;
    for (int i = 0; i < timing_names; ++i) {
        meter->limits[i] = min_ns[i];
        meter->limited = meter->limited || min_ns[i] >= 0;
    }
}

bool timing_timed(const timing_meter& meter) {
    return meter.num != 0;
}

namespace {

// Every change but a CL edge alone after the first state.
[[gnu::noinline]] void other_lines(timing_meter* m, uint64_t p, uint8_t now) {
    if (!m->started) {
        // The first state only says where the lines stand.
        m->started = true;
        m->lines = now;
        if ((now & chip_line_ce) != 0)
            ++m->transfers;
        return;
    }
    uint8_t changed = now ^ m->lines;
    if (changed == 0 || m->num == 0)
        return;
    // DI first, then CE, then CL: a CE edge comes before the CL edge of the same state.
    if ((changed & chip_line_di) != 0)
        di_changed(m, p);
    if ((changed & chip_line_ce) != 0 && (now & chip_line_ce) != 0)
        ce_rose(m, p);
    else if ((changed & chip_line_ce) != 0)
        ce_fell(m, p);
    if ((changed & chip_line_cl) != 0 && (now & chip_line_cl) != 0)
        cl_rose(m, p, now);
    else if ((changed & chip_line_cl) != 0)
        cl_fell(m, p);
    m->lines = now;
}

} // namespace

void timing_lines(timing_meter* m, uint64_t p, uint8_t now) {
    // Most changes are a CL edge alone: measured here, on the shortest path.
    if (now == (m->lines ^ chip_line_cl) && m->started && m->num != 0) {
        if ((now & chip_line_cl) != 0)
            cl_rose(m, p, now);
        else
            cl_fell(m, p);
        m->lines = now;
        return;
    }
    other_lines(m, p, now);
}

std::vector<timing_breach> timing_take_ended(timing_meter* meter) {
    return taken_from(meter->ended);
}

std::vector<timing_breach> timing_take_pending(timing_meter* meter) {
    return taken_from(meter->pending);
}

const timing_figure& timing_narrowest(const timing_meter& meter, int name) {
    return meter.narrowest[name];
}

uint64_t timing_breaches(const timing_meter& meter) {
    return meter.breaches;
}

uint64_t timing_breaches_of(const timing_meter& meter, int name) {
    return meter.breaches_of[name];
}

namespace {

// positions × the period in ns, rounded to `digits` decimals, without the zeros that end them.
std::string decimal_ns(const timing_meter& meter, uint64_t positions, int digits) {
    uint64_t per_ns = 1;
    for (int d = 0; d < digits; ++d)
        per_ns *= 10;
    wide units = (wide{positions} * meter.num * 1000000000u * per_ns + meter.den / 2) / meter.den;
    std::string text = std::to_string(static_cast<uint64_t>(units / per_ns));
    uint64_t fraction = static_cast<uint64_t>(units % per_ns);
    if (fraction != 0) {
        std::string tail = std::to_string(fraction);
        tail.insert(0, static_cast<size_t>(digits) - tail.size(), '0');
        while (tail.back() == '0')
            tail.pop_back();
        text += "." + tail;
    }
    return text;
}

} // namespace

std::string timing_ns(const timing_meter& meter, uint64_t positions) {
    // To the nearest picosecond; a time scale finer than that and a whole number of
    // femtoseconds (a simulator's 1 fs or 100 fs) to the femtosecond, so that it is said as it
    // is.
    bool femto = meter.num * wide{1000000000000u} % meter.den != 0 &&
                 meter.num * wide{1000000000000000u} % meter.den == 0;
    return decimal_ns(meter, positions, femto ? 6 : 3);
}

std::string timing_ns_fine(const timing_meter& meter, uint64_t positions) {
    return decimal_ns(meter, positions, 6);
}

const char* timing_name_text(int name) {
    return name >= 0 && name < timing_names ? timing_texts[name].name : "?";
}

int timing_name_of(std::string_view text) {
    for (int name = 0; name < timing_names; ++name)
        if (text == timing_texts[name].name)
            return name;
    return -1;
}

std::string timing_name_list(bool described) {
    std::string list;
    for (int name = 0; name < timing_names; ++name) {
        list += (name == 0 ? "" : ", ") + std::string(timing_texts[name].name);
        if (described && timing_texts[name].group != nullptr)
            list += " (" + std::string(timing_texts[name].group) + ")";
    }
    return list;
}
