#include "chip.h"

namespace {

const char* const anomaly_texts[chip_anomaly_kinds] = {
    "bit count not 64",         "address not 0x41",   "DI changed while CL high",
    "CE changed while CL high", "fixed bits not 0",   "control bits wrong",
    "CE still high at release", "line value unknown",
};

constexpr uint8_t lines_mask = chip_line_di | chip_line_cl | chip_line_ce;
constexpr uint8_t control_bit0 = 0x01;
constexpr uint8_t control_bit5 = 0x20;

void count_anomalies(chip_memory* memory, uint16_t anomalies) {
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind)
        if ((anomalies & (1u << kind)) != 0)
            ++memory->anomaly_count[kind];
}

// CE edges are rare beside CL edges: out of line, so that the path of every state stays short.
[[gnu::noinline]] void begin_transfer(chip* c) {
    chip_transfer& current = c->current;
    current.number = ++c->memory.transfers;
    current.first_write = c->memory.last_number;
    current.first_time_ns = c->memory.last_time_ns;
    current.address = c->address_register;
    current.address_bits = c->address_bits;
    current.bits = 0;
    current.received = 0;
    c->selected = c->address_bits >= 8 && c->address_register == chip_address;
    if (!c->selected)
        current.anomalies |= anomaly_address;
    c->address_bits = 0;
}

// Checks the fixed and control bits of a 64-bit transfer and latches it.
void latch(chip_memory* memory, chip_transfer* transfer) {
    uint64_t received = transfer->received;
    uint8_t dd = chip_dd_of(received);
    uint8_t control = chip_control_of(received);
    if (chip_fixed_of(received) != 0)
        transfer->anomalies |= anomaly_fixed_bits;
    bool control_right =
        dd == 0 ? (control & control_bit0) == 0 && (control & control_bit5) != 0 : control == 0;
    if (!control_right)
        transfer->anomalies |= anomaly_control_bits;
    memory->display[dd] = chip_display_of(received);
    if (dd == 0) {
        memory->control = control;
        memory->control_latched = true;
    }
    ++memory->latches;
    transfer->latched = true;
}

// The open transfer (or the anomalies since the last one) into `last`, closed at the last state.
chip_transfer& close_current(chip* c) {
    c->last = c->current;
    c->last.last_write = c->memory.last_number;
    c->last.last_time_ns = c->memory.last_time_ns;
    return c->last;
}

[[gnu::noinline]] void end_transfer(chip* c) {
    chip_transfer& last = close_current(c);
    if (c->selected) {
        if (last.bits == chip_transfer_bits)
            latch(&c->memory, &last);
        else
            last.anomalies |= anomaly_bit_count;
    }
    count_anomalies(&c->memory, last.anomalies);
    c->current = {};
    c->selected = false;
}

void sample(chip* c, bool di) {
    if ((c->lines & chip_line_ce) != 0) {
        chip_transfer& current = c->current;
        if (current.bits < chip_transfer_bits)
            current.received |= uint64_t{di} << current.bits;
        if (current.bits != UINT32_MAX)
            ++current.bits;
    } else {
        c->address_register = static_cast<uint8_t>((c->address_register >> 1) | (di ? 0x80 : 0));
        if (c->address_bits != UINT8_MAX)
            ++c->address_bits;
    }
}

} // namespace

const char* chip_anomaly_text(int index) {
    return index >= 0 && index < chip_anomaly_kinds ? anomaly_texts[index] : "?";
}

const char* chip_result_text(const chip_transfer& transfer) {
    if (transfer.latched)
        return "latched";
    if ((transfer.anomalies & anomaly_address) != 0)
        return "ignored";
    return "not latched";
}

void chip_reset(chip* lc75824) {
    *lc75824 = {};
}

bool chip_lines(chip* lc75824, const chip_line_state& state) {
    chip& c = *lc75824;
    ++c.memory.states;
    c.memory.last_number = state.number;
    c.memory.last_time_ns = state.time_ns;
    uint8_t now = state.lines & lines_mask;
    uint8_t changed = now ^ c.lines;
    // Unknown lines: a transfer whose CE or CL is unknown, or whose DI is when CL rises, cannot
    // be told, whatever the low they count as makes of it.
    if (state.unknown != 0 && ((state.unknown & (chip_line_ce | chip_line_cl)) != 0 ||
                               (changed & now & chip_line_cl) != 0))
        c.current.anomalies |= anomaly_unknown;
    if (changed == 0)
        return false;
    // Most changes are a CL edge alone, which can be no anomaly and ends nothing.
    if (changed == chip_line_cl) {
        c.lines = now;
        if ((now & chip_line_cl) != 0)
            sample(&c, (now & chip_line_di) != 0);
        return false;
    }
    // A change of DI or CE is clean only with CL low before and after it.
    if (((c.lines | now) & chip_line_cl) != 0) {
        if ((changed & chip_line_di) != 0)
            c.current.anomalies |= anomaly_di_clock_high;
        if ((changed & chip_line_ce) != 0)
            c.current.anomalies |= anomaly_ce_clock_high;
    }
    c.lines = now;
    bool ended = false;
    if ((changed & chip_line_ce) != 0) {
        if ((now & chip_line_ce) != 0) {
            begin_transfer(&c);
        } else {
            end_transfer(&c);
            ended = true;
        }
    }
    if ((changed & now & chip_line_cl) != 0)
        sample(&c, (now & chip_line_di) != 0);
    return ended;
}

bool chip_finish(chip* lc75824) {
    chip& c = *lc75824;
    bool open = (c.lines & chip_line_ce) != 0;
    if (!open && c.current.anomalies == 0)
        return false;
    chip_transfer& last = close_current(&c);
    if (open)
        last.anomalies |= anomaly_unfinished;
    else
        last.number = 0;
    count_anomalies(&c.memory, last.anomalies);
    c.current = {};
    c.selected = false;
    return true;
}
