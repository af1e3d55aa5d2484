// A piece of a capture shown in a message: it may hold anything, so it is cut short and its
// control bytes are masked, so that the message stays one readable line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Up to `most` characters of `text` in double quotes, control characters and bytes above 0x7e
// shown as '?', "..." before the closing quote when it was longer.
std::string quoted(std::string_view text, size_t most);
