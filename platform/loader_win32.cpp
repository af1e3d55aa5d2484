// The Win32 loading calls are the system's own; only the safe search is added here.
//
// Every call is the wide one: the folder of the exe may have a name outside the ANSI code page
// ("Banc Ω 中"), which the ANSI calls would turn into question marks.
#include "loader.h"

namespace {

// The longest path Windows hands out (32767 characters and the terminator). Process-wide, so the
// stack stays small; loading happens once per run.
constexpr DWORD path_room = 32768;
wchar_t name[MAX_PATH];    // the library's file name
wchar_t folder[path_room]; // the exe's folder, then the system folder
wchar_t path[path_room];   // folder\name

// Puts `dir` + "\" + `name` into `path`; false if it does not fit.
bool join(const wchar_t* dir, DWORD dir_length) {
    DWORD name_length = 0;
    while (name[name_length] != L'\0')
        ++name_length;
    if (dir_length + 1 + name_length + 1 > path_room)
        return false;
    for (DWORD i = 0; i < dir_length; ++i)
        path[i] = dir[i];
    path[dir_length] = L'\\';
    for (DWORD i = 0; i <= name_length; ++i)
        path[dir_length + 1 + i] = name[i];
    return true;
}

bool is_file(const wchar_t* candidate) {
    DWORD attributes = GetFileAttributesW(candidate);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Loads the file at `path` itself. Its own imports are then looked for from its folder first.
HMODULE load_by_path() {
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The search of kernels without the search flags (XP, Vista, 7 without KB2533623), built by
// hand: their own search would also try the current folder and PATH.
HMODULE load_from_app_or_system_folder() {
    // The current folder is also out of the search for the library's own imports.
    SetDllDirectoryW(L"");
    DWORD length = GetModuleFileNameW(nullptr, folder, path_room);
    if (length == 0 || length >= path_room)
        return nullptr;
    while (length > 0 && folder[length - 1] != L'\\' && folder[length - 1] != L'/')
        --length;
    if (length > 0 && join(folder, length - 1) && is_file(path))
        return load_by_path();
    length = GetSystemDirectoryW(folder, path_room);
    if (length == 0 || length >= path_room || !join(folder, length))
        return nullptr;
    // A 32-bit process on 64-bit Windows is sent on to SysWOW64 by the file system redirector.
    return load_by_path();
}

} // namespace

HMODULE load_library_safely(const char* file_name) {
    if (MultiByteToWideChar(CP_ACP, 0, file_name, -1, name, MAX_PATH) == 0)
        return nullptr;
    // The application's folder and the system folder, nothing else: neither the current
    // directory nor PATH can supply the library.
    HMODULE module = LoadLibraryExW(
        name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A kernel without the search flags refuses them as an invalid parameter.
    return load_from_app_or_system_folder();
}
