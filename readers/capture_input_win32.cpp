// The capture input on Windows, which has no streams of one's own making: the source itself when
// it can go back to its start (a file), else a copy of all of it in a temporary file that Windows
// deletes when it is closed (a pipe, the console), made before anything is read.
#include "capture_input.h"
#include "capture_input_fault.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr size_t block = 1 << 16;

HANDLE handle_of(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool seekable(std::FILE* stream) {
    HANDLE handle = handle_of(stream);
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

// Opened for reading and writing, gone once closed.
std::FILE* temporary_file() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"lcd", 0, path) == 0) {
        errno = EACCES;
        return nullptr;
    }
    HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        errno = EACCES;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr)
        _close(fd);
    return file;
}

// All of `source` into `copy`, which is then back at its start.
bool copy_all(std::FILE* source, std::FILE* copy) {
    char buffer[block];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, source)) != 0)
        if (std::fwrite(buffer, 1, got, copy) != got)
            return false;
    return std::ferror(source) == 0 && std::fflush(copy) == 0 && std::fseek(copy, 0, SEEK_SET) == 0;
}

// The volume and file number of a regular file on a disk.
bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, info) != 0 &&
           (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_file(const capture_input& input, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION own = {};
    BY_HANDLE_FILE_INFORMATION theirs = {};
    return input.source != nullptr && identity(handle_of(input.source), &own) &&
           identity(other, &theirs) && own.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           own.nFileIndexHigh == theirs.nFileIndexHigh && own.nFileIndexLow == theirs.nFileIndexLow;
}

} // namespace

bool capture_input_over(capture_input* input, std::FILE* source, const std::string& name,
                        std::string* error) {
    input->name = name;
    input->source = source;
    input->owned = false;
    input->kept.clear();
    input->next = 0;
    input->keeping = false;
    // Standard input as it comes: no CR LF made LF, no end at Ctrl+Z.
    _setmode(_fileno(source), _O_BINARY);
    if (seekable(source)) {
        input->file = source;
    } else {
        input->file = temporary_file();
        if (input->file == nullptr)
            return capture_input_fault(name, error);
        if (!copy_all(source, input->file)) {
            std::fclose(input->file);
            input->file = nullptr;
            return capture_input_fault(name, error);
        }
    }
    std::setvbuf(input->file, nullptr, _IOFBF, block);
    return true;
}

void capture_input_rewind(capture_input* input, bool) {
    std::fseek(input->file, 0, SEEK_SET);
    std::clearerr(input->file);
}

bool capture_input_is_file(const capture_input& input, const char* path) {
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    bool same = same_file(input, other);
    CloseHandle(other);
    return same;
}

bool capture_input_is_stream(const capture_input& input, std::FILE* stream) {
    return same_file(input, handle_of(stream));
}

bool capture_input_is_regular(const capture_input& input) {
    BY_HANDLE_FILE_INFORMATION info = {};
    return input.source != nullptr && identity(handle_of(input.source), &info);
}

void capture_input_close(capture_input* input) {
    if (input->file != nullptr && input->file != input->source)
        std::fclose(input->file);
    if (input->owned && input->source != nullptr)
        std::fclose(input->source);
    input->file = nullptr;
    input->source = nullptr;
}
