// The Win32 loading calls are the system's own; only the safe search is added here.
#include "loader.h"

HMODULE load_library_safely(const char* file_name) {
    // The application's folder and the system folder, nothing else: neither the current
    // directory nor PATH can supply the library.
    HMODULE module = LoadLibraryExA(
        file_name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A Windows without the search flags refuses them. Its ordinary search, with the current
    // directory taken out, still looks in the application's and the system folder first.
    SetDllDirectoryA("");
    return LoadLibraryA(file_name);
}
