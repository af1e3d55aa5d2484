// Loads the port library named by argv[1] as the tool would, sends one transfer to DD 2 with D1
// and D2 lit, starts another, and ends the process with the library still loaded.
#include "portlib/inpout32.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

out32_entry out32 = nullptr;

void lines(int value) {
    out32(0x378, static_cast<int16_t>(value));
}

void bits(unsigned long long value, int count, int ce) {
    for (int bit = 0; bit < count; ++bit) {
        int di = static_cast<int>((value >> bit) & 1);
        lines(ce | di);
        lines(ce | 2 | di);
        lines(ce | di);
    }
}

void address_then_ce() {
    lines(0);
    bits(0x41, 8, 0);
    lines(4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto attach = reinterpret_cast<inpout32_attach_entry>(dlsym(library, INPOUT32_ATTACH_NAME));
    out32 = reinterpret_cast<out32_entry>(dlsym(library, "Out32"));
    if (attach == nullptr || out32 == nullptr || attach() == 0)
        return 2;
    address_then_ce();
    bits(0x3ull | 2ull << 62, 64, 4);
    lines(0);
    address_then_ce();
    bits(0x1F, 5, 4);
    return 0;
}
