// An option of a libsigrok input format or driver under its own name, e.g. samplerate=1000000
// or column_formats=-,3l for csv.
#pragma once

#include <string>

struct sigrok_option {
    std::string key;
    std::string value;
};
