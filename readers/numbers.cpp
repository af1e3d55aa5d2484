/*
 * Reads a prefixed hexadecimal number, writing the result only when the whole text has the form.
 */
#include "numbers.h"

bool parse_hex16(std::string_view text, uint16_t* value) {
    if (text.size() < 3 || text.size() > 6 || text.substr(0, 2) != "0x")
        return false;
    uint16_t result = 0;
    for (char c : text.substr(2)) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        // Four digits at most cannot pass 0xffff; "0x1f" gives 1 * 16 + 15 = 31.
        result = static_cast<uint16_t>(result * 16 + digit);
    }
    *value = result;
    return true;
}
