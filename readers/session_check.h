// A look at a sigrok session (.sr) before libsigrok reads it: libsigrok makes every channel its
// metadata declares, so a file declaring millions of them would take its memory and time.
#pragma once

#include <string>

// More channels than any logic analyser has.
constexpr unsigned long session_most_channels = 512;

// Returns false with "<name>: ..." in `error` when the session at `path` declares more than
// session_most_channels logic or analog channels in a device. An archive that cannot be opened
// passes: libsigrok says what is wrong with it.
bool session_check(const char* path, const std::string& name, std::string* error);
