// The loader under the port module, for the fuzz harness: instead of opening a shared library
// it hands the port module the virtual chip's core, linked into the harness, as the library
// "inpout32.dll" with its exports Inp32 and Out32 and its attach hook. The hook attaches the core
// (chip at power-on, outputs as the VCHIP_* settings say), releasing detaches it, as the built
// library does.
//
// Every call the port module makes is recorded for the harness to check: the register accesses,
// how much of the session's input had been read at each data write, and each transfer as the
// chip reported it when CE fell.
#pragma once

#include "chipmodel/chip.h"
#include "platform/loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// From write `first_write` on, the input's position was `consumed`.
struct input_position {
    size_t first_write;
    long consumed;
};

struct loader_record {
    int loads = 0;            // successful loads
    int releases = 0;         // FreeLibrary calls with the handle of a successful load
    int open_handles = 0;     // loads not yet released
    int wrong_calls = 0;      // other library names, unknown exports, foreign handles
    int foreign_accesses = 0; // reads (but the open's of the control register), and writes
                              // anywhere but the first port's data register
    std::vector<uint8_t> writes;
    std::vector<input_position> positions; // stored only when the position changes
    std::vector<chip_transfer> transfers;
    chip_memory chip{}; // the chip's state once released
};

// Starts a new record. `input` is the session's input stream, whose position each data write
// notes.
void loader_begin(std::FILE* input);

const loader_record& loader_result();
