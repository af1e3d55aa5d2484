/*
 * Reads a text made of decimal digits alone into a number; on a refusal *value stays as it was.
 */
#include "numbers.h"

bool parse_decimal(std::string_view text, uint64_t* value, size_t max_digits) {
    if (text.empty() || text.size() > max_digits)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}
