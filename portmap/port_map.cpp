#include "port_map.h"

namespace {

// The digit's value in `radix`, or -1.
int digit_value(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

} // namespace

port_base_reading port_base_read(const char* text, uint16_t* base) {
    if (text == nullptr || *text == '\0')
        return port_base_unset;
    unsigned radix = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text += 2;
    }
    if (*text == '\0')
        return port_base_invalid;
    // Anything past 0xFFFF is refused as soon as it is seen, so the sum cannot overflow.
    uint32_t value = 0;
    for (; *text != '\0'; ++text) {
        int digit = digit_value(*text, radix);
        if (digit < 0)
            return port_base_invalid;
        value = value * radix + static_cast<uint32_t>(digit);
        if (value > 0xFFFF)
            return port_base_invalid;
    }
    if (!port_base_allowed(value))
        return port_base_invalid;
    *base = static_cast<uint16_t>(value);
    return port_base_valid;
}
