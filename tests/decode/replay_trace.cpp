// Feeds an access log's accesses to the port library named by argv[1], as a program using it
// would: each "out ADDRESS VALUE" an Out32, each "in ADDRESS VALUE" an Inp32 (the value the log
// gives aside); lines starting with '#' are passed over. For traces the tool never makes (its
// data lines turned to inputs around a transfer), so that the virtual chip's own logs of them
// can be had. The log comes on standard input; status 2 for a line of another form.
#include "portlib/inpout32.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto attach = reinterpret_cast<inpout32_attach_entry>(dlsym(library, INPOUT32_ATTACH_NAME));
    auto out32 = reinterpret_cast<out32_entry>(dlsym(library, "Out32"));
    auto inp32 = reinterpret_cast<inp32_entry>(dlsym(library, "Inp32"));
    if (attach == nullptr || out32 == nullptr || inp32 == nullptr || attach() == 0)
        return 2;
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (line[0] == '#')
            continue;
        char direction[4] = {};
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line, "%3s 0x%x 0x%x", direction, &address, &value) != 3 ||
            address > 0xFFFF || value > 0xFFFF) {
            std::fprintf(stderr, "replay_trace: not an access: %s", line);
            return 2;
        }
        if (std::strcmp(direction, "out") == 0)
            out32(static_cast<int16_t>(address), static_cast<int16_t>(value));
        else
            inp32(static_cast<int16_t>(address));
    }
    dlclose(library);
    return 0;
}
