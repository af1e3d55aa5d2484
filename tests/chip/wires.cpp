#include "wires.h"

namespace {

uint8_t di = 0;

} // namespace

wire_writes serial_bits(uint64_t value, int count, uint8_t ce) {
    wire_writes out;
    for (int bit = 0; bit < count; ++bit) {
        uint8_t lines = static_cast<uint8_t>(ce | ((value >> bit) & 1));
        out.insert(out.end(), {lines, static_cast<uint8_t>(lines | line_cl), lines});
    }
    return out;
}

uint64_t transfer_bits(uint64_t display, uint8_t fixed, uint8_t control, uint8_t dd) {
    return display | uint64_t{fixed} << 52 | uint64_t{control} << 54 | uint64_t{dd} << 62;
}

wire_writes tool_frame(const frame_data& data, uint8_t dd, uint8_t control) {
    wire_writes out = {di};
    wire_writes address = serial_bits(0x41, 8, 0);
    out.insert(out.end(), address.begin(), address.end());
    out.push_back(line_ce);
    uint64_t display = 0;
    for (int i = 0; i < 7; ++i)
        display |= uint64_t{data[i]} << (8 * i);
    display &= (uint64_t{1} << 52) - 1;
    uint64_t bits = transfer_bits(display, 0, dd == 0 ? control : 0, dd);
    wire_writes payload = serial_bits(bits, 64, line_ce);
    out.insert(out.end(), payload.begin(), payload.end());
    di = static_cast<uint8_t>((dd >> 1) & 1);
    out.push_back(di);
    return out;
}

wire_writes tool_configure(uint8_t port_count, uint8_t flag6, uint8_t osc_stop) {
    di = 0;
    uint8_t control = static_cast<uint8_t>(port_count * 2);
    control |= 0x20;
    if (flag6 != 0)
        control |= 0x40;
    if (osc_stop != 0)
        control |= 0x80;
    wire_writes out = {0};
    wire_writes frame = tool_frame({}, 0, control);
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

wire_writes with_address(uint8_t address) {
    wire_writes out = {0};
    wire_writes bits = serial_bits(address, 8, 0);
    out.insert(out.end(), bits.begin(), bits.end());
    out.push_back(line_ce);
    out.push_back(0);
    di = 0;
    return out;
}

void wires_reset() {
    di = 0;
}
