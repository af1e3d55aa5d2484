// Where a PC parallel port's registers sit in I/O space, for every part of the project that
// addresses one: the tool's port module, the port libraries and the readers of port traces.
//
// A port's data, status and control registers are its base, base + 1 and base + 2. The two
// standard ports sit at 0x378 and 0x278; a port card (PCIe, ExpressCard) sits where the system
// placed it, which the setting LC75824_PORT_BASE names for the first port.
#pragma once

#include <cstdint>

inline constexpr uint16_t first_port_base = 0x378;
inline constexpr uint16_t second_port_base = 0x278;

enum : uint16_t { data_register = 0, status_register = 1, control_register = 2 };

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

// Reads a value of LC75824_PORT_BASE (`text` may be null). Accepted: "0x" or "0X" followed by
// hexadecimal digits, or decimal digits alone, nothing before or after, giving a multiple of 4
// from 0x100 to 0xFFF8. Addresses below 0x100 belong to the motherboard's timer, interrupt and
// DMA controllers, where a stray write can hang the machine.
port_base_reading port_base_read(const char* text, uint16_t* base);
