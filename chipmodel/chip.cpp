#include "chip.h"

namespace {

const char* const anomaly_texts[chip_anomaly_kinds] = {
    "bit count not 64",         "address not 0x41", "DI changed while CL high",
    "CE changed while CL high", "fixed bits not 0", "control bits wrong",
    "CE still high at release",
};

constexpr uint8_t lines_mask = chip_line_di | chip_line_cl | chip_line_ce;
constexpr uint8_t control_bit0 = 0x01;
constexpr uint8_t control_bit5 = 0x20;

uint8_t lines = 0;
uint8_t address_register = 0;
uint8_t address_bits = 0;
bool selected = false;
chip_transfer current = {};
chip_transfer last = {};
chip_memory memory = {};

void count_anomalies(uint16_t anomalies) {
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind)
        if ((anomalies & (1u << kind)) != 0)
            ++memory.anomaly_count[kind];
}

void begin_transfer() {
    current.number = ++memory.transfers;
    current.first_write = memory.last_number;
    current.first_time_ns = memory.last_time_ns;
    current.address = address_register;
    current.address_bits = address_bits;
    current.bits = 0;
    current.received = 0;
    selected = address_bits >= 8 && address_register == chip_address;
    if (!selected)
        current.anomalies |= anomaly_address;
    address_bits = 0;
}

// Checks the fixed and control bits of a 64-bit transfer and latches it.
void latch(chip_transfer* transfer) {
    uint64_t received = transfer->received;
    uint8_t dd = chip_dd_of(received);
    uint8_t control = chip_control_of(received);
    if (chip_fixed_of(received) != 0)
        transfer->anomalies |= anomaly_fixed_bits;
    bool control_right =
        dd == 0 ? (control & control_bit0) == 0 && (control & control_bit5) != 0 : control == 0;
    if (!control_right)
        transfer->anomalies |= anomaly_control_bits;
    memory.display[dd] = chip_display_of(received);
    if (dd == 0) {
        memory.control = control;
        memory.control_latched = true;
    }
    ++memory.latches;
    transfer->latched = true;
}

void end_transfer() {
    last = current;
    last.last_write = memory.last_number;
    last.last_time_ns = memory.last_time_ns;
    if (selected) {
        if (last.bits == chip_transfer_bits)
            latch(&last);
        else
            last.anomalies |= anomaly_bit_count;
    }
    count_anomalies(last.anomalies);
    current = {};
    selected = false;
}

void sample(bool di) {
    if ((lines & chip_line_ce) != 0) {
        if (current.bits < chip_transfer_bits)
            current.received |= uint64_t{di} << current.bits;
        if (current.bits != UINT32_MAX)
            ++current.bits;
    } else {
        address_register = static_cast<uint8_t>((address_register >> 1) | (di ? 0x80 : 0));
        if (address_bits != UINT8_MAX)
            ++address_bits;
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

void chip_reset() {
    lines = 0;
    address_register = 0;
    address_bits = 0;
    selected = false;
    current = {};
    last = {};
    memory = {};
}

bool chip_lines(const chip_line_state& state) {
    ++memory.states;
    memory.last_number = state.number;
    memory.last_time_ns = state.time_ns;
    uint8_t now = state.lines & lines_mask;
    uint8_t changed = now ^ lines;
    if (changed == 0)
        return false;
    // A change of DI or CE is clean only with CL low before and after it.
    if (((lines | now) & chip_line_cl) != 0) {
        if ((changed & chip_line_di) != 0)
            current.anomalies |= anomaly_di_clock_high;
        if ((changed & chip_line_ce) != 0)
            current.anomalies |= anomaly_ce_clock_high;
    }
    lines = now;
    bool ended = false;
    if ((changed & chip_line_ce) != 0) {
        if ((now & chip_line_ce) != 0) {
            begin_transfer();
        } else {
            end_transfer();
            ended = true;
        }
    }
    if ((changed & now & chip_line_cl) != 0)
        sample((now & chip_line_di) != 0);
    return ended;
}

bool chip_finish() {
    bool open = (lines & chip_line_ce) != 0;
    if (!open && current.anomalies == 0)
        return false;
    last = current;
    last.last_write = memory.last_number;
    last.last_time_ns = memory.last_time_ns;
    if (open)
        last.anomalies |= anomaly_unfinished;
    else
        last.number = 0;
    count_anomalies(last.anomalies);
    current = {};
    selected = false;
    return true;
}

const chip_transfer& chip_last_transfer() {
    return last;
}

const chip_memory& chip_state() {
    return memory;
}
