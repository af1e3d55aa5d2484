// What one session must do, worked out from its input alone by the console's rules: the
// entries as "%d" reads them (an int, or refused with the rest of its line), a UTF-8 byte order
// mark at the start skipped and a UTF-16 one refused, the five commands, the transfer layout
// and the texts. Written apart from the console's own code, so that the fuzz
// harness can hold every run of the real console against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// From write `first_write` on (until the next mark), the console must have read `consumed`
// bytes of its input, or one more when `may_hold` is set: a command is carried out as soon as
// its entry has been read, reading nothing beyond it but the byte that ended its number, and a
// refused entry sends nothing.
struct input_mark {
    size_t first_write;
    long consumed;
    bool may_hold;
};

// One transfer as the chip must receive it.
struct reference_transfer {
    uint64_t received; // the 64 bits after the address, bit k = k-th bit sent
    // Zone 4, 8, .., 252: its low 8 bits are not 0, so the control bits go out as eight 0 bits,
    // yet its two DD bits are 00, so the chip sees a DD 0 transfer without its control byte.
    bool control_bits_wrong;
};

struct reference_session {
    std::string out;             // standard output, byte for byte
    std::vector<uint8_t> writes; // data-register writes, in order
    std::vector<input_mark> marks;
    std::vector<reference_transfer> transfers;
    int status = 0;
    bool port_used = true; // whether the port library is loaded (and released) at all
    // Standard error: empty, or one line starting with this (its wording past that is the
    // speaker's own).
    std::string err_start;
};

// How the input reaches the console: a stream in memory, read as it comes, or a regular file
// (a script redirected into the tool), whose start is looked at before the port is opened.
enum class input_kind { stream, file };

// Works out the session for `size` bytes of input (any bytes at all).
void reference_session_of(const uint8_t* input, size_t size, input_kind kind,
                          reference_session* session);

// Whether the session from a file differs from the one from a stream (only the start tells).
bool reference_kinds_differ(const uint8_t* input, size_t size);
