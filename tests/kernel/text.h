// Text as the runner writes it into the guest's scripts and its fault reports.
#pragma once

#include <string>
#include <vector>

// Without the blanks (space, tab, CR, LF) at either end.
std::string trimmed(const std::string& text);
// A port address or value as the guest's scripts and tools take it: 0x378.
std::string hex(unsigned value);
// A byte as the guest helper and the trace show it: two lower-case digits, 0a.
std::string hex_byte(unsigned value);
// The parts between `separator`s; none after a last separator.
std::vector<std::string> split(const std::string& text, char separator);
