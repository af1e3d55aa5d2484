// The binary interface of a port-I/O library: the two exports the tool takes from it, and, on
// POSIX systems, the optional hook through which a library may refuse to be loaded.
//
// The exports have the shape of the Windows DLL the tool was written for: signed 16-bit I/O
// address and value, and on 32-bit Windows the stdcall convention (the callee pops its
// arguments). A library treats the address as unsigned; the tool passes the registers of the
// standard ports (0x278..0x37A) or those of a card's base, up to 0xFFFA: a card's address is
// often above 0x7FFF, negative as the signed argument.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define INPOUT32_CALL __stdcall
#else
#define INPOUT32_CALL
#endif

#if defined(_WIN32)
#define INPOUT32_EXPORT
#else
#define INPOUT32_EXPORT __attribute__((visibility("default")))
#endif

// Reads the I/O port at `address`.
using inp32_entry = int16_t(INPOUT32_CALL*)(int16_t address);
// Writes `value` to the I/O port at `address`.
using out32_entry = void(INPOUT32_CALL*)(int16_t address, int16_t value);

// Windows runs DllMain when a DLL is loaded and refuses the load when it returns FALSE. A POSIX
// port library gets the same say through this optional export: the tool calls it right after
// loading the library (port/library.h), and a result of 0 makes the load fail (the library is
// released again).
#define INPOUT32_ATTACH_NAME "inpout32_attach"
using inpout32_attach_entry = int (*)(void);
