#include "virtual_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

const char prefix[] = "VCHIP_";

} // namespace

void virtual_settings_tell_ignored() {
    std::string names;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr || equals[1] == '\0' ||
            std::strncmp(*entry, prefix, sizeof prefix - 1) != 0)
            continue;
        if (!names.empty())
            names += ", ";
        names.append(*entry, static_cast<size_t>(equals - *entry));
    }
    if (names.empty())
        return;
    std::fprintf(stderr,
                 "inpout32: hardware port: %s ignored: only the virtual chip takes VCHIP_ "
                 "settings (to use it, name its folder in LD_LIBRARY_PATH)\n",
                 names.c_str());
}
