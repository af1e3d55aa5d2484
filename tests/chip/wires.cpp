/*
 * Builds the tool's write sequences with the shared protocol helpers and remembers the DI level
 * each one ends on, because the next frame starts from it.
 */
#include "wires.h"

#include "tests/common/transfer_lines.h"

#include <algorithm>

namespace {

uint8_t di = 0;

// DI as the last of `writes` leaves it, for the next frame.
wire_writes keeping_di(wire_writes writes) {
    // Needs at least one write.
    di = static_cast<uint8_t>(writes.back() & line_di);
    return writes;
}

} // namespace

wire_writes tool_frame(const frame_data& data, uint8_t dd, uint8_t control) {
    uint8_t bytes[8] = {};
    std::copy(data.begin(), data.end(), bytes);
    // The old di goes into the frame before keeping_di replaces it.
    return keeping_di(data_transfer(bytes, dd, control, di).writes);
}

wire_writes tool_configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop) {
    // The count starts at bit 1: 12 gives 0x18.
    uint8_t control = static_cast<uint8_t>(port_count * 2);
    control |= 0x20;
    if (flag6 != 0)
        control |= 0x40;
    if (osc_stop != 0)
        control |= 0x80;
    return keeping_di(configuration_transfer(control).writes);
}

wire_writes with_address(uint8_t address) {
    return keeping_di(wire::transfer({.address = address, .count = 0}, 0).lines);
}

void wires_reset() {
    di = 0;
}
