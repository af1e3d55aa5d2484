// A transfer's fields and a list of anomaly kinds as text, for every output that shows them:
// the transfer log, the panel and the decoder's JSON. The values, which bits they come from and
// the form of each number are written here once; each output passes its own words (what goes
// before, between and after), so each keeps its look.
//
// Every function writes at `out` and returns the end of what it wrote, as outputs/number_format.h's
// do; the caller provides the room (transfer_text_max covers any one call). Nothing is terminated.
#pragma once

#include "chip.h"

#include <cstddef>
#include <cstdint>

// Room for any one call: what it writes and the 16 bytes a word's copy may reach past it.
constexpr size_t transfer_text_max = 1024;

// A piece of an output's words: up to 16 bytes, kept in a fixed array so that writing one is one
// fixed-size copy (16 bytes are copied, `length` taken), as the outputs write one per field of
// every transfer and every latch. Made from a string literal at compile time; a longer one does
// not compile.
struct text_word {
    char text[16];
    uint8_t length;
    template <size_t size> consteval text_word(const char (&literal)[size]) : text{}, length(0) {
        if (size - 1 > sizeof text)
            throw "a word of at most 16 bytes";
        for (size_t i = 0; i + 1 < size; ++i)
            text[i] = literal[i];
        length = static_cast<uint8_t>(size - 1);
    }
};

enum class number_form : uint8_t {
    decimal, // as "%u"
    hex,     // lowercase, two digits a byte ("%02x")
};

// The display bits as the bytes that carry them: byte i holds D(8i+1) in bit 0 up to D(8i+8) in
// bit 7; the seventh holds D49..D52, which in hex is one digit.
struct display_words {
    text_word before;
    text_word between; // between two bytes
    text_word after;
    number_form form;
};
char* chip_put_display(char* out, uint64_t display, const display_words& words);

// The control byte and, when `with_fields`, its four fields (port count, bit 5, flag6, osc stop).
struct control_words {
    text_word before;
    number_form form;
    text_word field[4]; // before each field's value, decimal
    text_word after;    // after the last field; nothing is written after the byte alone
};
char* chip_put_control(char* out, uint8_t control, bool with_fields, const control_words& words);

// The fields of a 64-bit transfer (`received`): DD, display, fixed bits and control byte, the
// control byte's fields for DD 0 only (other blocks carry no control byte).
struct transfer_words {
    text_word dd; // before DD, decimal
    display_words display;
    text_word fixed; // before the fixed bits, decimal
    control_words control;
};
char* chip_put_fields(char* out, uint64_t received, const transfer_words& words);

// Whether a transfer has those fields: it was selected and carried exactly 64 bits.
inline bool chip_has_fields(const chip_transfer& transfer) {
    return transfer.bits == chip_transfer_bits && (transfer.anomalies & anomaly_address) == 0;
}

// A list of anomaly kinds by their chip_anomaly_text, in the order of their bits.
struct anomaly_words {
    text_word first;   // before the first kind listed
    text_word between; // before each kind after it
    text_word quote;   // on both sides of each kind's text
    text_word none;    // instead of the list when it is empty
};
// The kinds in `anomalies` (an anomaly_* mask).
char* chip_put_anomalies(char* out, uint16_t anomalies, const anomaly_words& words);
// The kinds whose count is not 0, each followed by " (<count>)".
char* chip_put_anomaly_counts(char* out, const uint32_t (&counts)[chip_anomaly_kinds],
                              const anomaly_words& words);
