// A sample rate as the command line and CSV heads write it.
#pragma once

#include <cstdint>
#include <string>

// "1000000", "24M", "24MHz", "1.5k" as a rate in hertz; false for anything else or 0.
bool parse_rate(const std::string& text, uint64_t* rate);
