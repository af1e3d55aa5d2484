/*
 * Turns a rate's text into whole hertz using integer arithmetic only, so a fraction is accepted
 * only where it comes out exact.
 */
#include "sample_rate.h"

#include "numbers.h"

bool parse_rate(const std::string& text, uint64_t* rate) {
    std::string number = text;
    if (number.size() > 2 && (number.ends_with("Hz") || number.ends_with("hz")))
        number.resize(number.size() - 2);
    uint64_t scale = 1;
    if (!number.empty()) {
        switch (number.back()) {
        case 'k':
        case 'K': scale = 1000; break;
        case 'M': scale = 1000000; break;
        case 'G': scale = 1000000000; break;
        }
        if (scale != 1)
            number.pop_back();
    }
    size_t dot = number.find('.');
    std::string whole = number.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
    uint64_t value = 0;
    if (!parse_decimal(whole, &value, 18) || (dot != std::string::npos && fraction.empty()))
        return false;
    uint64_t fraction_value = 0;
    uint64_t fraction_scale = 1;
    for (char c : fraction) {
        // A fraction may have no more digits than the scale has zeros: "1.5k" gives 1 * 1000 + 5 *
        // (1000 / 10) = 1500, while "1.5" without a suffix fails at its first digit.
        if (c < '0' || c > '9' || fraction_scale >= scale)
            return false;
        fraction_value = fraction_value * 10 + static_cast<uint64_t>(c - '0');
        fraction_scale *= 10;
    }
    // The further division by 10 leaves room for the fraction's part, which stays below one scale.
    if (value > UINT64_MAX / scale / 10)
        return false;
    *rate = value * scale + fraction_value * (scale / fraction_scale);
    return *rate != 0;
}
