// The LC75824 as its three serial inputs see it, decoded from line states alone.
//
// Input: a sequence of line states, each what CE, CL and DI are from one instant on (a
// data-register write of the virtual port, or one sample or value change of a capture).
//   - DI is sampled on every rising edge of CL.
//   - With CE low each sampled bit enters the address register; when CE rises the last 8 bits
//     sampled since the previous rise are the address, least significant bit first. Only 0x41
//     selects the chip; a transfer under another address is ignored.
//   - With CE high each sampled bit is received; when CE falls a selected transfer of exactly 64
//     bits is latched:
//       bits  0..51  display bits D1..D52 of block DD
//       bits 52..53  fixed, expected 0
//       bits 54..61  control byte, bit 0 first (only DD 0 carries one; other DD expect 0)
//       bits 62..63  DD, bit 0 first
//     A selected transfer with any other bit count is not latched.
//   - Within one line state, a CE edge takes effect before a CL edge.
//   - A line may be of unknown value (a simulator's x or z): it counts as low, and CE or CL
//     unknown, or DI unknown when CL rises, is an anomaly.
// A line change that breaks the protocol is an anomaly. Anomalies are collected per transfer,
// reported with it and counted by kind; they never go unseen, and only a wrong bit count or
// address stops a transfer from being latched.
#pragma once

#include "portmap/port_map.h"

#include <cstdint>

// The line byte (chip_line_di, chip_line_cl, chip_line_ce) and chip_address come with the
// wiring (portmap/port_map.h).
constexpr int chip_blocks = 4;
constexpr int chip_display_bits = 52;
constexpr uint32_t chip_transfer_bits = 64;

// Anomaly kinds, one bit each in chip_transfer::anomalies; the index of the bit is the kind's
// index in chip_memory::anomaly_count and for chip_anomaly_text.
enum : uint16_t {
    anomaly_bit_count = 1u << 0,     // selected transfer of another length: not latched
    anomaly_address = 1u << 1,       // address not 0x41, or fewer than 8 address bits: ignored
    anomaly_di_clock_high = 1u << 2, // DI changed while CL was high (or in the state of a CL edge)
    anomaly_ce_clock_high = 1u << 3, // CE changed while CL was high (or in the state of a CL edge)
    anomaly_fixed_bits = 1u << 4,    // bits 52..53 not both 0
    anomaly_control_bits = 1u << 5,  // DD 0: bit 0 not 0 or bit 5 not 1; DD 1..3: not all 0
    anomaly_unfinished = 1u << 6,    // CE still high at the end of the input
    anomaly_unknown = 1u << 7,       // CE or CL of unknown value, or DI unknown at a CL rise
};
constexpr int chip_anomaly_kinds = 8;

// A short description of anomaly kind `index` (0 .. chip_anomaly_kinds - 1).
const char* chip_anomaly_text(int index);

// One line state. Several lines changing at one instant must come as one state (a VCD's changes
// under one time stamp, for example): each state is one instant to the rules above, so the same
// changes fed as two states are two instants, and a CL edge in the first then comes before the
// CE change in the second.
struct chip_line_state {
    // When the state begins, in nanoseconds, never less than the previous state's. Only the
    // waveform and the transfer records' times use it: a feeder with no clock and no waveform
    // may pass 0 throughout.
    uint64_t time_ns;
    // The state's position: the virtual chip numbers its data-register writes from 1 at
    // loading; a capture's feeder numbers by sample (or by time) as it chooses, only never
    // decreasing. The transfer log shows it in the feeder's units, as "writes <first>-<last>"
    // and "end after <last> writes" for writes.
    uint64_t number;
    // chip_line_di | chip_line_cl | chip_line_ce; the decoder ignores bits 3..7, which the
    // waveform keeps in its "data" variable (the whole data register).
    uint8_t lines;
    // The lines (chip_line_* bits) whose value is unknown, as a simulator's dump may have them;
    // their bits in `lines` are 0. A port never has any.
    uint8_t unknown = 0;
};

// One transfer as the chip saw it, from CE rising to CE falling. A record with number 0 holds
// anomalies that no transfer followed (seen with CE low, then the input ended).
struct chip_transfer {
    uint32_t number;      // 1 for the first CE rise
    uint64_t first_write; // number of the state that raised CE
    uint64_t last_write;  // state that lowered CE (or the last state, when unfinished)
    uint64_t first_time_ns;
    uint64_t last_time_ns;
    uint8_t address;      // the address register when CE rose
    uint8_t address_bits; // bits sampled with CE low before the rise (saturates at 255)
    uint32_t bits;        // bits sampled while CE was high
    uint64_t received;    // the first 64 of them, bit k = k-th bit received
    uint16_t anomalies;   // anomaly_* mask
    bool latched;
};

// Fields of a 64-bit transfer.
inline uint64_t chip_display_of(uint64_t received) {
    return received & ((uint64_t{1} << chip_display_bits) - 1);
}
inline uint8_t chip_fixed_of(uint64_t received) {
    return static_cast<uint8_t>((received >> 52) & 0x3);
}
inline uint8_t chip_control_of(uint64_t received) {
    return static_cast<uint8_t>((received >> 54) & 0xFF);
}
inline uint8_t chip_dd_of(uint64_t received) {
    return static_cast<uint8_t>((received >> 62) & 0x3);
}

// Fields of the control byte: port count in bits 1..4, bit 5, flag6 in bit 6 (the logs and the
// panel call it the "second flag"), osc stop in bit 7.
inline uint8_t chip_port_count_of(uint8_t control) {
    return static_cast<uint8_t>((control >> 1) & 0xF);
}
inline uint8_t chip_bit5_of(uint8_t control) {
    return static_cast<uint8_t>((control >> 5) & 1);
}
inline uint8_t chip_flag6_of(uint8_t control) {
    return static_cast<uint8_t>((control >> 6) & 1);
}
inline uint8_t chip_osc_stop_of(uint8_t control) {
    return static_cast<uint8_t>((control >> 7) & 1);
}

// What became of a transfer: "latched", "ignored" (not addressed to the chip) or "not latched".
const char* chip_result_text(const chip_transfer& transfer);

// What the chip holds, and what it has seen.
struct chip_memory {
    uint64_t display[chip_blocks]; // bit k of block DD = display bit D(k+1)
    uint8_t control;               // the control byte of the last latched DD 0 transfer
    bool control_latched;          // false until a DD 0 transfer has been latched
    uint64_t states;               // line states fed
    uint64_t last_number;          // number of the last one (0 before any)
    uint64_t last_time_ns;         // and its time
    uint32_t transfers;            // CE rises seen
    uint32_t latches;
    uint32_t anomaly_count[chip_anomaly_kinds]; // transfers (or records) showing each kind
};

// One chip: what it holds and has seen, and the decoder's state between line states. Each user
// keeps its own (the chip model one per run); nothing about it is shared. Read `memory` and
// `last` through the two functions below; the rest is the decoder's.
struct chip {
    chip_memory memory;
    chip_transfer last;       // the transfer (or record) the last chip_lines or chip_finish ended
    uint8_t lines;            // CE, CL and DI as the last state left them
    uint8_t address_register; // the last 8 bits sampled with CE low
    uint8_t address_bits;     // bits sampled with CE low since the last rise (saturates at 255)
    bool selected;            // the open transfer is addressed to the chip
    chip_transfer current;    // the open transfer, or the anomalies since the last one ended
};

// Power-on state: memory dark, all lines low, nothing seen. A value-initialized chip (`chip{}`)
// is at power-on too.
void chip_reset(chip* lc75824);

// Takes the next line state. Returns true when it lowered CE; the transfer it ended is then in
// chip_last_transfer() until the next call.
bool chip_lines(chip* lc75824, const chip_line_state& state);

// Closes what is still open at the end of the input: a transfer with CE high (marked
// unfinished) or anomalies seen since the last transfer. Returns true when chip_last_transfer()
// holds one.
bool chip_finish(chip* lc75824);

inline const chip_transfer& chip_last_transfer(const chip& lc75824) {
    return lc75824.last;
}
inline const chip_memory& chip_state(const chip& lc75824) {
    return lc75824.memory;
}
