// The Win32 loading calls are the system's own; only the safe search, and saying why it failed,
// are added here.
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

// Puts the exe's folder, without its last backslash, into `dir`; returns its length, 0 when it
// is not known.
DWORD exe_folder(wchar_t* dir, DWORD room) {
    DWORD length = GetModuleFileNameW(nullptr, dir, room);
    if (length == 0 || length >= room)
        return 0;
    while (length > 0 && dir[length - 1] != L'\\' && dir[length - 1] != L'/')
        --length;
    if (length > 0)
        --length;
    dir[length] = L'\0';
    return length;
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
    DWORD length = exe_folder(folder, path_room);
    if (length > 0 && join(folder, length) && is_file(path))
        return load_by_path();
    length = GetSystemDirectoryW(folder, path_room);
    if (length == 0 || length >= path_room || !join(folder, length))
        return nullptr;
    // A 32-bit process on 64-bit Windows is sent on to SysWOW64 by the file system redirector.
    return load_by_path();
}

// A failure's text, built wide (paths may hold any character), then given in the console's code
// page. Room for two of the longest paths and the system's text.
constexpr DWORD text_room = 3 * path_room;
wchar_t text[text_room];
DWORD text_length = 0;
char shown[3 * text_room]; // up to 3 bytes a character in UTF-8

void add(const wchar_t* part) {
    while (*part != L'\0' && text_length + 1 < text_room)
        text[text_length++] = *part++;
    text[text_length] = L'\0';
}

void add_number(DWORD value) {
    wchar_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    wchar_t reversed[12];
    for (int i = 0; i < count; ++i)
        reversed[i] = digits[count - 1 - i];
    reversed[count] = L'\0';
    add(reversed);
}

// "error 126: The specified module could not be found". Inserts such as %1 are given `file`,
// as the system gives them the file it could not load.
void add_system_error(DWORD error, const wchar_t* file) {
    add(L"error ");
    add_number(error);
    wchar_t message[1024];
    DWORD_PTR inserts[9];
    for (DWORD_PTR& insert : inserts)
        insert = reinterpret_cast<DWORD_PTR>(file);
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, error, 0, message, 1024, reinterpret_cast<va_list*>(inserts));
    // The text ends with a line end, or with a space once line ends are turned into spaces, and
    // a full stop, which the line's own end stands for.
    while (length > 0 && (message[length - 1] == L' ' || message[length - 1] == L'\r' ||
                          message[length - 1] == L'\n'))
        --length;
    if (length > 0 && message[length - 1] == L'.')
        --length;
    message[length] = L'\0';
    if (length > 0) {
        add(L": ");
        add(message);
    }
}

// The text in the console's code page, or the ANSI one when there is no console (a file, a
// pipe); a character the code page lacks is '?', never a look-alike that names another file.
const char* shown_text() {
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0)
        code_page = GetACP();
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* missing = code_page == CP_UTF8 ? nullptr : "?";
    if (WideCharToMultiByte(code_page, flags, text, -1, shown, sizeof shown, missing, nullptr) == 0)
        shown[0] = '\0';
    text_length = 0;
    return shown;
}

// The two folders the search looks in, and which of them has the file.
wchar_t app_folder[path_room];
wchar_t system_folder[path_room];

// Tells why loading `name` failed with `error`, into `text`.
void tell_load_failure(DWORD error) {
    text_length = 0;
    add(name);
    DWORD app_length = exe_folder(app_folder, path_room);
    DWORD system_length = GetSystemDirectoryW(system_folder, path_room);
    if (system_length == 0 || system_length >= path_room)
        system_folder[0] = L'\0';
    const wchar_t* found = nullptr;
    if (app_length > 0 && join(app_folder, app_length) && is_file(path))
        found = app_folder;
    else if (system_folder[0] != L'\0' && join(system_folder, system_length) && is_file(path))
        found = system_folder;
    if (found != nullptr) {
        add(L", found in ");
        add(found);
    } else {
        add(L", looked for in ");
        add(app_folder);
        add(L" and ");
        add(system_folder);
    }
    add(L": ");
    add_system_error(error, found != nullptr ? path : name);
    if (error == ERROR_BAD_EXE_FORMAT) {
        add(L"; the usual sign of a 64-bit DLL: this program is 32-bit and needs the 32-bit ");
        add(name);
    } else if (error == ERROR_DLL_INIT_FAILED) {
        add(L"; the DLL refused its load");
    } else if (error == ERROR_MOD_NOT_FOUND && found != nullptr) {
        add(L"; a DLL it needs is missing");
    }
}

} // namespace

HMODULE load_library_safely(const char* file_name) {
    if (MultiByteToWideChar(CP_ACP, 0, file_name, -1, name, MAX_PATH) == 0) {
        DWORD error = GetLastError();
        text_length = 0;
        add(L"(a name too long): ");
        add_system_error(error, L"");
        shown_text();
        return nullptr;
    }
    // The application's folder and the system folder, nothing else: neither the current
    // directory nor PATH can supply the library.
    HMODULE module = LoadLibraryExW(
        name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A kernel without the search flags refuses them as an invalid parameter.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
        module = load_from_app_or_system_folder();
    if (module == nullptr) {
        tell_load_failure(GetLastError());
        shown_text();
    }
    return module;
}

const char* loader_load_failure() {
    return shown;
}

const char* loader_export_failure(HMODULE module, const char* proc_name) {
    DWORD error = GetLastError();
    text_length = 0;
    DWORD length = module != nullptr ? GetModuleFileNameW(module, path, path_room) : 0;
    add(length > 0 && length < path_room ? path : L"(no library)");
    add(L": no export ");
    wchar_t export_name[256];
    if (proc_name == nullptr ||
        MultiByteToWideChar(CP_ACP, 0, proc_name, -1, export_name, 256) == 0)
        export_name[0] = L'\0';
    add(export_name);
    add(L" (");
    add_system_error(error, export_name);
    add(L")");
    return shown_text();
}
