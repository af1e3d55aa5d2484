/*
 * Builds the text of a transfer's fields and of anomaly lists by appending to the caller's buffer.
 * Each step writes at the current end and hands the new end to the next, so the calls must run in
 * output order. chip_put_fields chains the display and control writers, while both anomaly
 * functions reduce their input to a bit mask for put_kinds. Nothing is kept between calls.
 */
#include "transfer_text.h"

#include "outputs/number_format.h"

#include <cstring>

namespace {

// Advances by the word's length although the whole array is copied, so bytes past the returned end
// are overwritten too. Text must therefore be written front to back: filling in an earlier word
// later would damage what follows it.
char* put_word(char* out, const text_word& word) {
    std::memcpy(out, word.text, sizeof word.text);
    return out + word.length;
}

char* put_string(char* out, const char* text) {
    return format_bytes(out, text, std::strlen(text));
}

char* put_number(char* out, uint8_t value, number_form form) {
    return form == number_form::hex ? format_hex2(out, value) : format_decimal(out, value);
}

// Lists the kinds in `kinds`, each with its count when `counts` is given.
char* put_kinds(char* out, uint16_t kinds, const uint32_t* counts, const anomaly_words& words) {
    if (kinds == 0)
        return put_word(out, words.none);
    // Switches to the between word once a kind is written, so the list has no trailing separator.
    const text_word* separator = &words.first;
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind) {
        if ((kinds & (1u << kind)) == 0)
            continue;
        out = put_word(out, *separator);
        out = put_word(out, words.quote);
        out = put_string(out, chip_anomaly_text(kind));
        out = put_word(out, words.quote);
        if (counts != nullptr) {
            out = format_text(out, " (");
            out = format_decimal(out, counts[kind]);
            *out++ = ')';
        }
        separator = &words.between;
    }
    return out;
}

} // namespace

char* chip_put_display(char* out, uint64_t display, const display_words& words) {
    out = put_word(out, words.before);
    // The sixth byte is followed by the between word as well, which sets off the seventh written
    // after the loop.
    for (int byte = 0; byte < 6; ++byte) {
        out = put_number(out, static_cast<uint8_t>(display >> (8 * byte)), words.form);
        out = put_word(out, words.between);
    }
    auto last = static_cast<uint8_t>(display >> 48);
    out = words.form == number_form::hex ? format_hex1(out, last) : format_decimal(out, last);
    return put_word(out, words.after);
}

char* chip_put_control(char* out, uint8_t control, bool with_fields, const control_words& words) {
    out = put_word(out, words.before);
    out = put_number(out, control, words.form);
    if (!with_fields)
        return out;
    // Same order as words.field, since one index walks both.
    const uint8_t fields[4] = {chip_port_count_of(control), chip_bit5_of(control),
                               chip_flag6_of(control), chip_osc_stop_of(control)};
    for (int field = 0; field < 4; ++field) {
        out = put_word(out, words.field[field]);
        out = format_decimal(out, fields[field]);
    }
    return put_word(out, words.after);
}

char* chip_put_fields(char* out, uint64_t received, const transfer_words& words) {
    uint8_t dd = chip_dd_of(received);
    out = put_word(out, words.dd);
    out = format_decimal(out, dd);
    out = chip_put_display(out, chip_display_of(received), words.display);
    out = put_word(out, words.fixed);
    out = format_decimal(out, chip_fixed_of(received));
    return chip_put_control(out, chip_control_of(received), dd == 0, words.control);
}

char* chip_put_anomalies(char* out, uint16_t anomalies, const anomaly_words& words) {
    return put_kinds(out, anomalies, nullptr, words);
}

char* chip_put_anomaly_counts(char* out, const uint32_t (&counts)[chip_anomaly_kinds],
                              const anomaly_words& words) {
    // Bit n stands for a nonzero counts[n]: counts of 0, 3, 0, 1 and then zeros give binary 1010,
    // listing kinds 1 and 3. A 16-bit mask has room for 16 kinds at most.
    uint16_t kinds = 0;
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind)
        if (counts[kind] != 0)
            kinds |= static_cast<uint16_t>(1u << kind);
    return put_kinds(out, kinds, counts, words);
}
