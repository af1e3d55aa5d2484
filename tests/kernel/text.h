// Text as the runner writes it into the guest's scripts and its fault reports.
#pragma once

#include "tests/common/text.h"

#include <string>

// A port address or value as the guest's scripts and tools take it: 0x378.
std::string hex(unsigned value);
// A byte as the guest helper and the trace show it: two lower-case digits, 0a.
std::string hex_byte(unsigned value);
