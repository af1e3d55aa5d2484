/*
 * Opens, empties, classifies, replaces and removes files through the Windows C runtime and Win32.
 * Failure comes back as null or false with the reason in errno, so Win32 errors are translated on
 * the way. Opening never truncates: old content stays until files_empty cuts the file through the
 * stream that files_open returned.
 */
#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// `size` counts the terminator, so a buffer of 8 takes at most 7 characters; a longer text leaves
// `out` untouched.
bool copy(char* out, size_t size, const char* text) {
    size_t length = std::strlen(text);
    if (length >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, text, length + 1);
    return true;
}

void set_errno_from_last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    default: errno = EIO; break;
    }
}

} // namespace

std::FILE* files_open(const char* path, bool append, bool* created, char* created_path,
                      size_t size) {
    *created = false;
    // Binary: the outputs are byte for byte those of the other platforms, LF line ends included.
    int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : 0);
    // _O_EXCL makes the call fail with EEXIST when the path exists, so `created` is true only for
    // a file this call made. The second open has no _O_CREAT and takes the existing file as it is.
    int fd = _open(path, flags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
        *created = true;
        if (!copy(created_path, size, path))
            created_path[0] = '\0';
    } else if (errno == EEXIST) {
        fd = _open(path, flags);
    }
    if (fd < 0)
        return nullptr;
    std::FILE* stream = _fdopen(fd, append ? "ab" : "wb");
    if (stream == nullptr) {
        // _close may change errno, so the reason _fdopen gave is kept across it.
        int reason = errno;
        _close(fd);
        errno = reason;
    }
    return stream;
}

// Cuts the file at the descriptor, beneath the stream's buffer, so call it before anything is
// written to the stream. A console or pipe has nothing to cut and counts as success.
bool files_empty(std::FILE* stream) {
    int fd = _fileno(stream);
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK)
        return true;
    return _chsize(fd, 0) == 0;
}

bool files_kind_of(const char* path, files_kind* kind, char* place, size_t size) {
    // Devices (NUL, CON, COM1) have no attributes worth trusting: ask the opened handle.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A missing path is an answer, not a failure; any other error leaves `kind` and `place`
        // unset.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            set_errno_from_last_error();
            return false;
        }
        *kind = files_missing;
        return copy(place, size, path);
    }
    BY_HANDLE_FILE_INFORMATION information;
    // A folder is on disk too, so its attribute is needed to class it as special along with the
    // devices.
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    bool folder = disk && GetFileInformationByHandle(handle, &information) != 0 &&
                  (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    *kind = disk && !folder ? files_regular : files_special;
    return copy(place, size, path);
}

// rename() on Windows refuses an existing target; MoveFileEx replaces it in one step.
bool files_replace(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    set_errno_from_last_error();
    return false;
}

bool files_remove(const char* path) {
    return std::remove(path) == 0;
}
