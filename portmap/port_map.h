// Where a PC parallel port's registers sit in I/O space, and how the LC75824 is wired to the
// first one, for every part of the project that addresses a port or follows the chip's lines:
// the tool's port and transfer modules, the port libraries, the chip model and the readers of
// captures and port traces.
//
// A port's data, status and control registers are its base, base + 1 and base + 2. The two
// standard ports sit at 0x378 and 0x278; a port card (PCIe, ExpressCard) sits where the system
// placed it, which the setting LC75824_PORT_BASE names for the first port.
#pragma once

#include <cstdint>

inline constexpr uint16_t first_port_base = 0x378;
inline constexpr uint16_t second_port_base = 0x278;

enum : uint16_t { data_register = 0, status_register = 1, control_register = 2 };

// Control bit 5 set makes a bidirectional (PS/2, EPP, ECP) port's data lines inputs: data
// writes then stay in the register and drive nothing.
inline constexpr uint8_t control_lines_reversed = 0x20;

// The chip hangs on the first port's data lines D0 to D2, so the byte written to its data
// register is the chip's line byte: the tool writes it, the virtual chip and the chip model
// take it, and the capture readers report the three lines in the same bits. Bits 3 to 7 drive
// nothing.
enum : uint8_t { chip_di_data_bit = 0, chip_cl_data_bit = 1, chip_ce_data_bit = 2 };
inline constexpr uint8_t chip_line_di = 1u << chip_di_data_bit; // serial data in
inline constexpr uint8_t chip_line_cl = 1u << chip_cl_data_bit; // serial clock, DI taken rising
inline constexpr uint8_t chip_line_ce = 1u << chip_ce_data_bit; // chip enable, high for data bits

// The address the chip answers to: the 8 bits clocked in with CE low before each transfer,
// least significant bit first.
inline constexpr uint8_t chip_address = 0x41;

// Which register of which port an I/O address is.
enum which_port : uint8_t { first_port, second_port, no_port };
struct port_place {
    which_port port;
    uint16_t offset; // data_register, status_register or control_register; 0 for no_port
};

// Classifies `address` with the first port at `first_base` (first_port_base, or the card's
// base LC75824_PORT_BASE sets) and the second at second_port_base. A first base equal to the
// second's takes the addresses, since the first port is the one looked at first.
constexpr port_place port_place_of(uint16_t address, uint16_t first_base) {
    // Nearly every access of a session is a write to the chip: one comparison finds it.
    if (address == first_base)
        return {first_port, data_register};
    const uint16_t bases[2] = {first_base, second_port_base};
    for (uint8_t port = first_port; port <= second_port; ++port) {
        // Wraps to a large value below the base, so one comparison bounds both sides.
        auto offset = static_cast<uint16_t>(address - bases[port]);
        if (offset <= control_register)
            return {static_cast<which_port>(port), offset};
    }
    return {no_port, 0};
}

// Whether a write there drives the chip's lines (unless control bit 5 makes them inputs).
constexpr bool is_chip_data_register(port_place place) {
    return place.port == first_port && place.offset == data_register;
}

// The environment setting that moves the first port to a card's base.
inline constexpr char port_base_setting[] = "LC75824_PORT_BASE";
// How the setting is written, for messages that refuse a value.
inline constexpr char port_base_form[] =
    "a multiple of 4 from 0x100 to 0xFFF8, in hexadecimal with 0x (0xD010) or in decimal (53264)";

enum port_base_reading : uint8_t {
    port_base_unset,   // not set, or set to the empty string: the standard base
    port_base_valid,   // *base holds the card's base
    port_base_invalid, // anything else; *base is left alone
};

// Whether `value` can be a card's base: a multiple of 4 from 0x100 to 0xFFF8. Addresses below
// 0x100 belong to the motherboard's timer, interrupt and DMA controllers, where a stray write
// can hang the machine.
constexpr bool port_base_allowed(uint32_t value) {
    return value >= 0x100 && value <= 0xFFF8 && value % 4 == 0;
}

// Reads a value of LC75824_PORT_BASE (`text` may be null). Accepted: "0x" or "0X" followed by
// hexadecimal digits, or decimal digits alone, nothing before or after, giving a value
// port_base_allowed takes.
port_base_reading port_base_read(const char* text, uint16_t* base);
