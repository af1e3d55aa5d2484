// Number formatting for the outputs, by table: the waveform, the access log and the transfer
// log write a record per line change or per transfer, and the panel hundreds of numbers per
// latch, so a record costs a few table look-ups rather than a printf.
//
// Every function writes at `out` and returns the end of what it wrote; the caller provides the
// room. Nothing is terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// "00" to "ff", two characters per byte value.
struct format_pairs {
    char text[512];
};
extern const format_pairs format_hex;

// Decimal without leading zeros, as "%u" (at most 20 digits).
char* format_decimal(char* out, uint64_t value);

// Two lowercase hex digits, as "%02x".
inline char* format_hex2(char* out, uint8_t value) {
    std::memcpy(out, format_hex.text + 2 * value, 2);
    return out + 2;
}

// Four lowercase hex digits, as "%04x".
inline char* format_hex4(char* out, uint16_t value) {
    out = format_hex2(out, static_cast<uint8_t>(value >> 8));
    return format_hex2(out, static_cast<uint8_t>(value));
}

// One lowercase hex digit of the low four bits, as "%x" on a value below 16.
inline char* format_hex1(char* out, unsigned value) {
    *out = format_hex.text[2 * (value & 0xF) + 1];
    return out + 1;
}

// The bytes of a string literal, without its terminator.
template <size_t size> char* format_text(char* out, const char (&text)[size]) {
    std::memcpy(out, text, size - 1);
    return out + size - 1;
}

// `length` bytes of `text`.
inline char* format_bytes(char* out, const char* text, size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}
