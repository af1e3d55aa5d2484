#include "library.h"

#include "portlib/inpout32.h"

#include <cstdio>

HMODULE port_library_load(const char* file_name) {
    HMODULE library = load_library_safely(file_name);
    if (library == nullptr) {
        std::fprintf(stderr, "lc75824-test: cannot load the port library %s\n",
                     loader_load_failure());
        return nullptr;
    }
    // On Windows the system has asked DllMain already; a DLL there exports no such hook. The
    // cast goes through the type every function pointer converts to, as for the exports.
    auto attach = reinterpret_cast<inpout32_attach_entry>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(library, INPOUT32_ATTACH_NAME)));
    if (attach != nullptr && attach() == 0) {
        FreeLibrary(library);
        return nullptr;
    }
    return library;
}

FARPROC port_library_export(HMODULE library, const char* name) {
    FARPROC entry = GetProcAddress(library, name);
    if (entry == nullptr)
        std::fprintf(stderr, "lc75824-test: cannot use the port library %s\n",
                     loader_export_failure(library, name));
    return entry;
}
