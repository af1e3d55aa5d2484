// Byte-wide access to the registers of a PC parallel port, through the port-I/O library
// "inpout32.dll" loaded at run time. Callers name a register, never an address.
//
// Order of use: port_open, then any register operations, then port_close. Register operations
// on a port that is not open do nothing (reads give 0).
#pragma once

#include <cstdint>

// Selects the first (0) or second (non-zero, base 0x278) parallel port and loads the library
// with its exports Inp32 and Out32. The first port's base is 0x378, or the one LC75824_PORT_BASE
// sets (base_setting.h), which standard error then names once. Once the library is resolved the
// data lines are made to drive (data_direction.h).
// Returns 0 on success, -1 when the setting is refused (the library is not even loaded), when
// the library cannot be loaded or when it lacks either export (it is released again then);
// standard error then says which file was looked for or used, and the system's reason.
int port_open(uint8_t second_port);

// Releases the library. Always returns 0.
int port_close();

// Data register: base + 0. Writes pass the low 16 bits of `value`; reads sign-extend 16 bits.
void port_write_data(int value);
int port_read_data();

// Control register: base + 2. Reads sign-extend 16 bits.
void port_write_control(int value);
int port_read_control();

// Status register (read): base + 1.
int port_read_status();
