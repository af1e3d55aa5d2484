// The Win32 loading calls over dlopen/dlsym/dlclose.
#include "loader.h"

#include "../portlib/inpout32.h"

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>

namespace {

// "inpout32.dll" -> "libinpout32.so"; a name without the ".dll" ending keeps its stem whole.
// A directory part, if any, stays in front. Returns false when the result does not fit.
bool posix_file_name(const char* dll_name, char* out, size_t size) {
    const char* slash = std::strrchr(dll_name, '/');
    size_t dir_len = slash ? static_cast<size_t>(slash - dll_name) + 1 : 0;
    const char* stem = dll_name + dir_len;
    size_t stem_len = std::strlen(stem);
    if (stem_len >= 4 && strncasecmp(stem + stem_len - 4, ".dll", 4) == 0)
        stem_len -= 4;
    size_t total = dir_len + 3 + stem_len + 3;
    if (stem_len == 0 || total >= size)
        return false;
    std::memcpy(out, dll_name, dir_len);
    std::memcpy(out + dir_len, "lib", 3);
    std::memcpy(out + dir_len + 3, stem, stem_len);
    std::memcpy(out + dir_len + 3 + stem_len, ".so", 4);
    return true;
}

} // namespace

HMODULE LoadLibraryA(const char* file_name) {
    char name[PATH_MAX];
    if (file_name == nullptr || !posix_file_name(file_name, name, sizeof name))
        return nullptr;
    // A bare name makes dlopen search LD_LIBRARY_PATH, the caller's RUNPATH and the system's
    // directories, but never the current directory: the same rule the tool wants on Windows.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    auto attach = reinterpret_cast<inpout32_attach_entry>(dlsym(handle, INPOUT32_ATTACH_NAME));
    if (attach != nullptr && attach() == 0) {
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* proc_name) {
    if (module == nullptr || proc_name == nullptr)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, proc_name));
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr)
        return 0;
    return dlclose(module) == 0 ? 1 : 0;
}

HMODULE load_library_safely(const char* file_name) {
    return LoadLibraryA(file_name);
}
