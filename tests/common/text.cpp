/*
 * Stateless string helpers: each builds a new result and leaves its argument alone.
 */
#include "text.h"

#include <sstream>

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    // A non-blank exists here, so the backward search finds one too: "  a b " gives first 2, last
    // 4, length 3.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    // Neighbouring separators give an empty part: "a,,b," split at ',' yields "a", "", "b".
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(line);
        // Without a final line feed this is size + 1, which ends the loop.
        start = end + 1;
    }
    return lines;
}
