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

// Room for the longest text any one call writes, with words of up to 32 bytes each.
constexpr size_t transfer_text_max = 1024;

enum class number_form : uint8_t {
    decimal, // as "%u"
    hex,     // lowercase, two digits a byte ("%02x")
};

// The display bits as the bytes that carry them: byte i holds D(8i+1) in bit 0 up to D(8i+8) in
// bit 7; the seventh holds D49..D52, which in hex is one digit.
struct display_words {
    const char* before;
    const char* between; // between two bytes
    const char* after;
    number_form form;
};
char* chip_put_display(char* out, uint64_t display, const display_words& words);

// The control byte and, when `with_fields`, its four fields (port count, bit 5, flag6, osc stop).
struct control_words {
    const char* before;
    number_form form;
    const char* field[4]; // before each field's value, decimal
    const char* after;    // after the last field; nothing is written after the byte alone
};
char* chip_put_control(char* out, uint8_t control, bool with_fields, const control_words& words);

// The fields of a 64-bit transfer (`received`): DD, display, fixed bits and control byte, the
// control byte's fields for DD 0 only (other blocks carry no control byte).
struct transfer_words {
    const char* dd; // before DD, decimal
    display_words display;
    const char* fixed; // before the fixed bits, decimal
    control_words control;
};
char* chip_put_fields(char* out, uint64_t received, const transfer_words& words);

// Whether a transfer has those fields: it was selected and carried exactly 64 bits.
inline bool chip_has_fields(const chip_transfer& transfer) {
    return transfer.bits == chip_transfer_bits && (transfer.anomalies & anomaly_address) == 0;
}

// A list of anomaly kinds by their chip_anomaly_text, in the order of their bits.
struct anomaly_words {
    const char* first;   // before the first kind listed
    const char* between; // before each kind after it
    const char* quote;   // on both sides of each kind's text
    const char* none;    // instead of the list when it is empty
};
// The kinds in `anomalies` (an anomaly_* mask).
char* chip_put_anomalies(char* out, uint16_t anomalies, const anomaly_words& words);
// The kinds whose count is not 0, each followed by " (<count>)".
char* chip_put_anomaly_counts(char* out, const uint32_t (&counts)[chip_anomaly_kinds],
                              const anomaly_words& words);
