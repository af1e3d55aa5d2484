#include "files.h"

#include "path_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

void set_errno_from_last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_NO_UNICODE_TRANSLATION: errno = EILSEQ; break;
    default: errno = EIO; break;
    }
}

// A text converted for one call, in memory of its own (malloc: a name has no length limit).
struct converted {
    char* bytes = nullptr;
    wchar_t* wide = nullptr;
    converted() = default;
    converted(const converted&) = delete;
    converted& operator=(const converted&) = delete;
    ~converted() {
        std::free(bytes);
        std::free(wide);
    }
};

// The wide form of a UTF-8 text into `out`; false (errno EILSEQ) for bytes that are not UTF-8.
bool wide(const char* text, converted* out) {
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) {
        errno = EILSEQ;
        return false;
    }
    out->wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<size_t>(length)));
    if (out->wide == nullptr) {
        errno = ENOMEM;
        return false;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out->wide, length);
    return true;
}

} // namespace

std::FILE* files_open(const char* path, bool append, bool* created, char* created_path,
                      size_t size) {
    *created = false;
    converted name;
    if (!wide(path, &name))
        return nullptr;
    // Binary: the outputs are byte for byte those of the other platforms, LF line ends included.
    int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : 0);
    int fd = _wopen(name.wide, flags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
        *created = true;
        if (!path_copy(created_path, size, path))
            created_path[0] = '\0';
    } else if (errno == EEXIST) {
        fd = _wopen(name.wide, flags);
    }
    if (fd < 0)
        return nullptr;
    std::FILE* stream = _wfdopen(fd, append ? L"ab" : L"wb");
    if (stream == nullptr) {
        int reason = errno;
        _close(fd);
        errno = reason;
    }
    return stream;
}

bool files_empty(std::FILE* stream) {
    int fd = _fileno(stream);
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK)
        return true;
    return _chsize(fd, 0) == 0;
}

bool files_kind_of(const char* path, files_kind* kind, char* place, size_t size) {
    converted name;
    if (!wide(path, &name))
        return false;
    // Devices (NUL, CON, COM1) have no attributes worth trusting: ask the opened handle.
    HANDLE handle =
        CreateFileW(name.wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Something is there that will not be looked at (a console, a file in use): not
        // renamed over; opening it for writing says whether it can be written at all.
        *kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? files_missing
                                                                               : files_special;
        return path_copy(place, size, path);
    }
    BY_HANDLE_FILE_INFORMATION information;
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    bool folder = disk && GetFileInformationByHandle(handle, &information) != 0 &&
                  (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    *kind = disk && !folder ? files_regular : files_special;
    return path_copy(place, size, path);
}

// rename() on Windows refuses an existing target; MoveFileEx replaces it in one step.
bool files_replace(const char* from, const char* to) {
    converted old_name, new_name;
    if (!wide(from, &old_name) || !wide(to, &new_name))
        return false;
    if (MoveFileExW(old_name.wide, new_name.wide, MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    set_errno_from_last_error();
    return false;
}

bool files_remove(const char* path) {
    converted name;
    return wide(path, &name) && _wremove(name.wide) == 0;
}

std::FILE* files_create(const char* path) {
    converted name;
    return wide(path, &name) ? _wfopen(name.wide, L"wb") : nullptr;
}

void files_say(const char* text) {
    converted message;
    if (!wide(text, &message)) {
        std::fputs(text, stderr);
        return;
    }
    // The console's code page, or the ANSI one when there is no console (output to a file).
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0)
        code_page = GetACP();
    // No best fit: a name shown with Ω as "O" would name another file; '?' says it is missing.
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* missing = code_page == CP_UTF8 ? nullptr : "?";
    int length =
        WideCharToMultiByte(code_page, flags, message.wide, -1, nullptr, 0, missing, nullptr);
    message.bytes =
        length > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(length))) : nullptr;
    if (message.bytes == nullptr) {
        std::fputs(text, stderr);
        return;
    }
    WideCharToMultiByte(code_page, flags, message.wide, -1, message.bytes, length, missing,
                        nullptr);
    std::fputs(message.bytes, stderr);
    std::fflush(stderr);
}

// Windows has no SIGPIPE: a reader gone is a write error already.
bool files_is_pipe(std::FILE*) {
    return false;
}

files_pipe_held files_pipe_hold() {
    return {};
}

void files_pipe_release(const files_pipe_held&) {}
