/*
 * Turns the text of a time into whole attoseconds, and attoseconds into steps of a grid, with
 * integers throughout. A text shaped like a dated stamp goes to parse_iso; any other is split by
 * parse_decimal_time into digits and a power of ten, which scaled brings to attoseconds. Signs of
 * decimal times and of grid steps are set aside until the rounding is done, so that a time and its
 * negative round alike.
 */
#include "csv_time.h"

namespace {

constexpr csv_attoseconds per_second_as = 1000000000000000000;
// 10^36: far past any capture, and room to spare below 2^127 for the sums below.
const csv_attoseconds time_max = per_second_as * per_second_as;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

csv_attoseconds power_of_ten(int exponent) {
    // Holds up to an exponent of 38: 10^38 is still below 2^127 (about 1.7·10^38), 10^39 is not.
    csv_attoseconds value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

// The unit's power of ten below the second: 1 for seconds, 9 for nanoseconds; -1 for another.
int unit_decimals(uint64_t per_second) {
    int decimals = 0;
    for (uint64_t unit = 1; unit <= 1000000000000000; unit *= 10, ++decimals)
        if (unit == per_second)
            return decimals;
    return -1;
}

// "[-+]digits[.digits][e[-+]digits]" as `digits` × 10^`scale`.
bool parse_decimal_time(std::string_view text, bool* negative, csv_attoseconds* digits,
                        int* scale) {
    size_t i = 0;
    *negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        *negative = text[i++] == '-';
    *digits = 0;
    *scale = 0;
    // Counted from the first digit other than zero, so leading zeros use up none of the 36 places:
    // "0.05" becomes digits 5, scale -2.
    int significant = 0;
    bool any = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(c))
            break;
        any = true;
        if (significant == 0 && c == '0') {
            if (point)
                --*scale;
            continue;
        }
        // Thirty-six digits stay below 10^36, which the sums in scaled rely on. Further digits
        // after the point are dropped.
        if (significant < 36) {
            *digits = *digits * 10 + (c - '0');
            ++significant;
            if (point)
                --*scale;
        } else if (!point) {
            ++*scale; // digits beyond what is kept, before the point: a power of ten more
        }
    }
    if (!any)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            down = text[i++] == '-';
        int exponent = 0;
        size_t first = i;
        // Digits past the cap are consumed but not added, so the exponent stops at 9999 instead of
        // overflowing.
        for (; i < text.size() && is_digit(text[i]); ++i)
            if (exponent < 1000)
                exponent = exponent * 10 + (text[i] - '0');
        if (i == first)
            return false;
        *scale += down ? -exponent : exponent;
    }
    return i == text.size();
}

// `digits` × 10^`scale` attoseconds, rounded to a whole one.
bool scaled(csv_attoseconds digits, int scale, csv_attoseconds* time) {
    // With zero gone, digits is at least 1, so the loop below passes time_max and stops within 37
    // rounds, even for an exponent of 9999.
    if (digits == 0) {
        *time = 0;
        return true;
    }
    if (scale >= 0) {
        for (int i = 0; i < scale; ++i) {
            digits *= 10;
            if (digits > time_max)
                return false;
        }
        *time = digits;
        return digits <= time_max;
    }
    // Less than 10^36 over 10^39 or more rounds to 0, and power_of_ten could not hold that
    // divisor.
    if (scale < -38) {
        *time = 0;
        return true;
    }
    csv_attoseconds divisor = power_of_ten(-scale);
    *time = (digits + divisor / 2) / divisor;
    return *time <= time_max;
}

// Fixed-width digits of `text` at `at`.
bool field(std::string_view text, size_t at, size_t width, int* value) {
    if (at + width > text.size())
        return false;
    *value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (!is_digit(text[i]))
            return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a civil date (the proleptic Gregorian calendar).
int64_t days_of(int64_t year, int month, int day) {
    // The year is taken to begin in March, which puts a leap day at its end. 1970-01-01 is then
    // day 306 of 1969, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)"
bool parse_iso(std::string_view text, csv_attoseconds* time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!field(text, 0, 4, &year) || text[4] != '-' || !field(text, 5, 2, &month) ||
        text.size() < 11 || text[7] != '-' || !field(text, 8, 2, &day) ||
        (text[10] != 'T' && text[10] != ' ') || !field(text, 11, 2, &hour) || text.size() < 17 ||
        text[13] != ':' || !field(text, 14, 2, &minute) || text[16] != ':' ||
        !field(text, 17, 2, &second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    size_t i = 19;
    csv_attoseconds fraction = 0;
    if (i < text.size() && text[i] == '.') {
        // The first digit is worth 10^17 attoseconds and the eighteenth 1; from the nineteenth on,
        // unit is 0 and digits add nothing.
        csv_attoseconds unit = per_second_as / 10;
        size_t first = ++i;
        for (; i < text.size() && is_digit(text[i]); ++i, unit /= 10)
            fraction += (text[i] - '0') * unit;
        if (i == first)
            return false;
    }
    int offset = 0;
    if (i < text.size() && text[i] == 'Z') {
        ++i;
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        int offset_hours = 0, offset_minutes = 0;
        if (!field(text, i + 1, 2, &offset_hours) || i + 3 >= text.size() || text[i + 3] != ':' ||
            !field(text, i + 4, 2, &offset_minutes) || offset_hours > 23 || offset_minutes > 59)
            return false;
        // Subtracted from the local time below: 14:06 at +02:00 has an offset of 7200 s and is
        // 12:06 UTC.
        offset = (offset_hours * 60 + offset_minutes) * 60 * (text[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return false;
    }
    if (i != text.size())
        return false;
    int64_t seconds =
        days_of(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    *time = csv_attoseconds{seconds} * per_second_as + fraction;
    return true;
}

} // namespace

bool csv_time_parse(std::string_view text, uint64_t per_second, csv_attoseconds* time) {
    int decimals = unit_decimals(per_second);
    if (decimals < 0 || text.empty())
        return false;
    // The length matters: "1.9e-06" also has a '-' at index 4, while the shortest stamp,
    // "2026-01-30T14:06:09Z", has 20 characters.
    if (text.size() >= 20 && text[4] == '-' && is_digit(text[0]))
        return parse_iso(text, time);
    bool negative = false;
    csv_attoseconds digits = 0;
    int scale = 0;
    // An attosecond is 18 decimals below the second, a nanosecond column already 9 of them.
    // "5.218737249999999" s is 5218737249999999 with scale -15, and scale 3 here.
    if (!parse_decimal_time(text, &negative, &digits, &scale) ||
        !scaled(digits, scale + 18 - decimals, time))
        return false;
    if (negative)
        *time = -*time;
    return true;
}

csv_attoseconds csv_time_steps(csv_attoseconds time, uint64_t per_second) {
    bool negative = time < 0;
    csv_attoseconds magnitude = negative ? -time : time;
    csv_attoseconds whole = magnitude / per_second_as;
    csv_attoseconds part = magnitude % per_second_as;
    // Whole seconds and the rest are multiplied apart, because 10^36 times a rate of 10^9 would
    // not fit below 2^127. Only the rest needs rounding.
    csv_attoseconds steps =
        whole * per_second + (part * per_second + per_second_as / 2) / per_second_as;
    return negative ? -steps : steps;
}
