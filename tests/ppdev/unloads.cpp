// Loads a port library and releases it, then checks that the library is gone from the process.
// A library that the dynamic loader keeps mapped after dlclose does not run its release at
// FreeLibrary: the hardware port stays claimed until the process ends, and a process ended by a
// signal then leaves the claim to the kernel. What keeps a library mapped depends on the
// process: one that itself uses the C++ library's string members hides it, so this program
// uses nothing beyond the C library.
//
//   ppdev_unloads LIBRARY
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppdev_unloads LIBRARY\n");
        return 2;
    }
    // Opened without running its attach, so no port is needed.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "ppdev_unloads: %s\n", dlerror());
        return 2;
    }
    dlclose(library);
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        std::perror("ppdev_unloads: /proc/self/maps");
        return 2;
    }
    char line[4096];
    int mapped = 0;
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        if (std::strstr(line, argv[1]) != nullptr)
            ++mapped;
    }
    std::fclose(maps);
    if (mapped != 0) {
        std::printf("FAIL: %s stays mapped after dlclose (%d mappings)\n", argv[1], mapped);
        return 1;
    }
    std::printf("%s unloaded by dlclose\n", argv[1]);
    return 0;
}
