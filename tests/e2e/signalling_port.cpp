// Test port library: passes every access on to another port library and, at one data write,
// sends a signal to its own process group, as a terminal sends Ctrl+C to its foreground job.
// So a signal arrives in the middle of a transfer, at a place the test knows.
//
// Settings, read when the library is loaded:
//   SIGNALLING_PORT_TARGET  path of the port library every access goes to (loaded, and
//                           released when this one is)
//   SIGNALLING_PORT_WRITE   number of the data write (0x378, from 1 at the load) that signals
//   SIGNALLING_PORT_SIGNAL  the signal's number
#include "portlib/inpout32.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

namespace {

void* target = nullptr;
inp32_entry target_inp32 = nullptr;
out32_entry target_out32 = nullptr;
long signal_at = 0;
int signal_number = 0;
long data_writes = 0;

template <typename Entry> Entry take(const char* name) {
    return reinterpret_cast<Entry>(dlsym(target, name));
}

long setting(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

__attribute__((destructor)) void release_target() {
    if (target != nullptr)
        dlclose(target);
}

} // namespace

extern "C" {

INPOUT32_EXPORT int inpout32_attach(void) {
    const char* path = std::getenv("SIGNALLING_PORT_TARGET");
    signal_at = setting("SIGNALLING_PORT_WRITE");
    signal_number = static_cast<int>(setting("SIGNALLING_PORT_SIGNAL"));
    target = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (target == nullptr)
        return 0;
    target_inp32 = take<inp32_entry>("Inp32");
    target_out32 = take<out32_entry>("Out32");
    auto attach = take<inpout32_attach_entry>(INPOUT32_ATTACH_NAME);
    return target_inp32 != nullptr && target_out32 != nullptr && (attach == nullptr || attach());
}

INPOUT32_EXPORT int16_t Inp32(int16_t address) {
    return target_inp32(address);
}

INPOUT32_EXPORT void Out32(int16_t address, int16_t value) {
    target_out32(address, value);
    if (static_cast<uint16_t>(address) == 0x378 && ++data_writes == signal_at)
        kill(0, signal_number);
}
}
