// The data lines' direction on a bidirectional (PS/2, EPP, ECP) port. Control bit 5 set makes the
// data lines inputs: a port left so by another program or by the firmware takes every data write
// without driving the chip, and the session would look fine.
#pragma once

#include "portlib/inpout32.h"

#include <cstdint>

// Called by port_open once the library is resolved, with its entry points and the address of
// the port's control register: when the control register reads with bit 5 set, writes it back
// with bit 5 clear and every other bit as read, and reads it again. If the bit now reads clear,
// the lines were inputs, and standard error says so once. If it still reads set, the port
// ignores the bit (many plain SPP ports read bits 5 to 7 as 1), and nothing is said. A control
// register read with bit 5 clear is left alone: one read, no write.
void port_make_data_lines_drive(inp32_entry read, out32_entry write, int16_t control_address);
