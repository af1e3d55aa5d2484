// The Win32 loading calls over dlopen/dlsym/dlclose.
#include "loader.h"

#include "elf_machine.h"

#include <cerrno>
#include <cstdarg>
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

// Why the last load failed (loader_load_failure) and why the last export was missing
// (loader_export_failure): room for the list of folders, a path and the system's reason.
char load_failure[sizeof search_list + 2 * PATH_MAX];
char export_failure[2 * PATH_MAX];

// Appends to load_failure, cutting what does not fit.
__attribute__((format(printf, 1, 2))) void add_to_failure(const char* format, ...) {
    size_t used = std::strlen(load_failure);
    if (used + 1 >= sizeof load_failure)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(load_failure + used, sizeof load_failure - used, format, arguments);
    va_end(arguments);
}

// The reason dlopen just gave for `path`, with the machine the file is for when that is why.
void add_open_error(const char* path) {
    const char* error = dlerror();
    add_to_failure("%s", error != nullptr ? error : "not loaded");
    char machine[160];
    if (elf_machine_differs(path, machine, sizeof machine))
        add_to_failure("%s", machine);
}

// The folders a search looked in, "A, B and C", gathered as it goes.
char looked_in[sizeof search_list];
size_t last_separator = 0; // where the last ", " went, made " and " at the end

void add_folder(const char* dir) {
    size_t used = std::strlen(looked_in);
    if (used > 0)
        last_separator = used;
    std::snprintf(looked_in + used, sizeof looked_in - used, "%s%s", used > 0 ? ", " : "", dir);
}

// "A, B, C" as "A, B and C".
void finish_folder_list() {
    if (last_separator == 0)
        return;
    char rest[sizeof looked_in];
    std::snprintf(rest, sizeof rest, "%s", looked_in + last_separator + 2);
    std::snprintf(looked_in + last_separator, sizeof looked_in - last_separator, " and %s", rest);
}

// Opens `file` from the first directory of the executable's library search that has it: the
// directories the dynamic loader itself would try for the executable, in its order
// (LD_LIBRARY_PATH, the RUNPATH with $ORIGIN expanded, the system's default directories).
// The search is walked here rather than left to dlopen, because dlopen decides whose RUNPATH
// applies by its caller, which is not the executable when a sanitizer wraps dlopen. Relative
// entries are skipped: an empty LD_LIBRARY_PATH element would otherwise mean the current
// directory. A failure is told in load_failure: the first file found and why it did not load,
// else every folder looked in.
void* open_from_search(const char* file) {
    looked_in[0] = '\0';
    last_separator = 0;
    bool found = false;
    void* self = dlopen(nullptr, RTLD_NOW);
    if (self == nullptr) {
        const char* error = dlerror();
        add_to_failure("%s: %s", file, error != nullptr ? error : "no library search");
        return nullptr;
    }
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
                    std::snprintf(path, sizeof path, "%s/%s", dir, file) >= PATH_MAX)
                    continue;
                add_folder(dir);
                if (access(path, F_OK) != 0)
                    continue;
                // A file that is there but cannot be loaded (another architecture, say) is
                // passed over, as the dynamic loader passes it over; the first one is the
                // reason given if none loads.
                handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
                if (handle == nullptr && !found) {
                    add_to_failure("%s, found in %s: ", file, dir);
                    add_open_error(path);
                }
                found = true;
            }
        }
    }
    dlclose(self);
    if (handle == nullptr && !found) {
        finish_folder_list();
        add_to_failure("%s, looked for in %s: %s", file,
                       looked_in[0] != '\0' ? looked_in : "no folder", std::strerror(ENOENT));
    }
    return handle;
}

} // namespace

HMODULE LoadLibraryA(const char* file_name) {
    load_failure[0] = '\0';
    char name[PATH_MAX];
    if (file_name == nullptr || !posix_file_name(file_name, name, sizeof name)) {
        add_to_failure("%s: not a library's name", file_name != nullptr ? file_name : "(none)");
        return nullptr;
    }
    // A name with a directory part is opened as it stands, as Windows does.
    if (std::strchr(name, '/') != nullptr) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            add_to_failure("%s: ", name);
            add_open_error(name);
        }
        return handle;
    }
    warn_of_relative_entries();
    void* handle = open_from_search(name);
    if (handle != nullptr) // a file passed over before the one loaded is no failure
        load_failure[0] = '\0';
    return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* proc_name) {
    if (module == nullptr || proc_name == nullptr)
        return nullptr;
    dlerror(); // an earlier failure must not be taken for this one's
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

const char* loader_load_failure() {
    return load_failure;
}

const char* loader_export_failure(HMODULE module, const char* proc_name) {
    // dlerror's text names the file and the symbol: "/lib/libx.so: undefined symbol: Out32".
    const char* error = module != nullptr && proc_name != nullptr ? dlerror() : nullptr;
    if (error != nullptr)
        std::snprintf(export_failure, sizeof export_failure, "%s", error);
    else
        std::snprintf(export_failure, sizeof export_failure, "%s: no such export",
                      proc_name != nullptr ? proc_name : "(none)");
    return export_failure;
}
