// The time stamps of a CSV's time column, read exactly: no floating point, so that a time is
// the one the file wrote, to the attosecond.
//   "1000", "-0.000000000", "5.218737249999999", "1.9e-06"   decimal numbers of the column's
//                                                            unit, an exponent allowed
//   "2026-01-30T14:06:09.197352115+00:00"                    ISO 8601 (Logic 2's absolute
//                                                            stamps), "Z" or an offset
#pragma once

#include "wide.h"

#include <cstdint>
#include <string_view>

// Attoseconds (10^-18 s): ISO stamps count them from 1970, past 10^27.
using csv_attoseconds = wide_int;

// `text` (trimmed) in units of 1/per_second s (1, 1000, ..., 10^15) as attoseconds. Digits
// below the attosecond are rounded off. Returns false for anything else, or a time beyond
// 10^36 attoseconds (some 3·10^10 years).
bool csv_time_parse(std::string_view text, uint64_t per_second, csv_attoseconds* time);

// `time` on a grid of `per_second` steps a second (a sample rate, or 10^9 for nanoseconds),
// to the nearest step, halves away from zero: "5.218737249999999" s is 5218737250 ns.
csv_attoseconds csv_time_steps(csv_attoseconds time, uint64_t per_second);
