#include "virtual_settings.h"

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

const char prefix[] = "VCHIP_";

} // namespace

// No std::string here: its members would be instantiated in this library and exported, and a
// library that exports them is not unloaded by dlclose, so its release would not run at
// FreeLibrary.
void virtual_settings_tell_ignored() {
    char names[1024] = "";
    size_t used = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr || equals[1] == '\0' ||
            std::strncmp(*entry, prefix, sizeof prefix - 1) != 0 || used >= sizeof names)
            continue;
        int length =
            std::snprintf(names + used, sizeof names - used, "%s%.*s", used == 0 ? "" : ", ",
                          static_cast<int>(equals - *entry), *entry);
        used += static_cast<size_t>(length);
    }
    if (used == 0)
        return;
    std::fprintf(stderr,
                 "inpout32: hardware port: %s ignored: only the virtual chip takes VCHIP_ "
                 "settings (to use it, name its folder in LD_LIBRARY_PATH)\n",
                 names);
}
