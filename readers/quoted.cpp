/*
 * Masks byte by byte, so a UTF-8 character beyond ASCII shows as several '?' and counts as several
 * towards `most`.
 */
#include "quoted.h"

std::string quoted(std::string_view text, size_t most) {
    std::string shown = "\"";
    for (char c : text.substr(0, most))
        shown.push_back(
            static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?'
                                                                                          : c);
    if (text.size() > most)
        shown += "...";
    return shown + "\"";
}
