/*
 * Formats numbers as lower-case hexadecimal; hex_byte pads to two digits but never shortens.
 */
#include "text.h"

#include <cstdio>

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string hex_byte(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}
