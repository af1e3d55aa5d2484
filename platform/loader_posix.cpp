// The Win32 loading calls over dlopen/dlsym/dlclose.
#include "loader.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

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

// Says on standard error which LD_LIBRARY_PATH entries the search below passes over: without a
// word, a relative entry such as build/bin/hardware would quietly leave the library to the next
// folder (in the build tree, the virtual port where the user asked for the hardware). The
// dynamic loader splits the variable at ':' and ';', and takes an empty entry for the current
// directory.
void warn_of_relative_entries() {
    const char* list = std::getenv("LD_LIBRARY_PATH");
    if (list == nullptr || *list == '\0') // an empty variable is no list at all
        return;
    for (const char* entry = list;; ++entry) {
        size_t length = std::strcspn(entry, ":;");
        if (length == 0 || entry[0] != '/')
            std::fprintf(stderr,
                         "%s: LD_LIBRARY_PATH entry \"%.*s\"%s skipped: libraries are looked for "
                         "in absolute folders only\n",
                         program_invocation_short_name, static_cast<int>(length), entry,
                         length == 0 ? " (the current folder)" : "");
        entry += length;
        if (*entry == '\0')
            break;
    }
}

// Room for the loader's list of search directories (a few hundred bytes in practice).
alignas(Dl_serinfo) unsigned char search_list[16384];

// Opens `file` from the first directory of the executable's library search that has it: the
// directories the dynamic loader itself would try for the executable, in its order
// (LD_LIBRARY_PATH, the RUNPATH with $ORIGIN expanded, the system's default directories).
// The search is walked here rather than left to dlopen, because dlopen decides whose RUNPATH
// applies by its caller, which is not the executable when a sanitizer wraps dlopen. Relative
// entries are skipped: an empty LD_LIBRARY_PATH element would otherwise mean the current
// directory.
void* open_from_search(const char* file) {
    void* self = dlopen(nullptr, RTLD_NOW);
    if (self == nullptr)
        return nullptr;
    Dl_serinfo size{};
    auto* list = reinterpret_cast<Dl_serinfo*>(search_list);
    void* handle = nullptr;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size <= sizeof search_list) {
        list->dls_size = size.dls_size;
        list->dls_cnt = size.dls_cnt;
        if (dlinfo(self, RTLD_DI_SERINFO, list) == 0) {
            // The entries follow the header in the same buffer (a trailing array the compiler
            // cannot see the length of).
            const auto* paths = reinterpret_cast<const Dl_serpath*>(
                search_list + offsetof(Dl_serinfo, dls_serpath));
            for (unsigned i = 0; i < list->dls_cnt && handle == nullptr; ++i) {
                const char* dir = paths[i].dls_name;
                char path[PATH_MAX];
                if (dir[0] != '/' ||
                    std::snprintf(path, sizeof path, "%s/%s", dir, file) >= PATH_MAX ||
                    access(path, F_OK) != 0)
                    continue;
                // A file that is there but cannot be loaded (another architecture, say) is
                // passed over, as the dynamic loader passes it over.
                handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            }
        }
    }
    dlclose(self);
    return handle;
}

} // namespace

HMODULE LoadLibraryA(const char* file_name) {
    char name[PATH_MAX];
    if (file_name == nullptr || !posix_file_name(file_name, name, sizeof name))
        return nullptr;
    // A name with a directory part is opened as it stands, as Windows does.
    bool searched = std::strchr(name, '/') == nullptr;
    if (searched)
        warn_of_relative_entries();
    return searched ? open_from_search(name) : dlopen(name, RTLD_NOW | RTLD_LOCAL);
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
