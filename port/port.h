// Byte-wide access to the registers of a PC parallel port, through the port-I/O library
// "inpout32.dll" loaded at run time. Callers name a register, never an address.
//
// Order of use: port_open, then any register operations, then port_close. Register operations
// on a port that is not open do nothing (reads give 0).
#pragma once

#include <cstdint>

// Selects the first (0, base 0x378) or second (non-zero, base 0x278) parallel port and loads the
// library with its exports Inp32 and Out32. Returns 0 on success, -1 when the library cannot be
// loaded or lacks either export (it is released again then).
int port_open(uint8_t second_port);

// Releases the library. Always returns 0.
int port_close();

// Data register: base + 0. Writes pass the low 16 bits of `value`; reads sign-extend 16 bits.
void port_write_data(int value);
int port_read_data();

// Control register (write): base + 2.
void port_write_control(int value);

// Status register (read): base + 1.
int port_read_status();
