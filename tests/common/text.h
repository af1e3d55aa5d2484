// Text helpers of the test programs: what they do to a program's output before comparing it.
#pragma once

#include <string>
#include <vector>

// Without the blanks (space, tab, CR, LF, vertical tab, form feed) at either end.
std::string trimmed(const std::string& text);
// The parts between `separator`s; none after a last separator.
std::vector<std::string> split(const std::string& text, char separator);
// The lines without their line ends (a CR before the LF goes too); a last line end starts no
// empty line.
std::vector<std::string> lines_of(const std::string& text);
