#include "files.h"

#include "path_copy.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int max_links = 40; // as the kernel's own limit on a path's links

// The name a link to nowhere leads to, following each link in turn.
bool link_end(const char* path, char* out, size_t size) {
    char current[PATH_MAX];
    if (!path_copy(current, sizeof current, path))
        return false;
    for (int hop = 0; hop < max_links; ++hop) {
        struct stat info;
        if (lstat(current, &info) != 0)
            return errno == ENOENT && path_copy(out, size, current);
        if (!S_ISLNK(info.st_mode))
            return path_copy(out, size, current);
        char target[PATH_MAX];
        ssize_t length = readlink(current, target, sizeof target - 1);
        if (length < 0)
            return false;
        target[length] = '\0';
        if (target[0] == '/') {
            std::memcpy(current, target, static_cast<size_t>(length) + 1);
            continue;
        }
        // A relative target is taken from the link's own folder.
        char* slash = std::strrchr(current, '/');
        size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - current) + 1;
        if (folder + static_cast<size_t>(length) >= sizeof current) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(current + folder, target, static_cast<size_t>(length) + 1);
    }
    errno = ELOOP;
    return false;
}

// Standard output or error when `info` is the file behind it (as /dev/stdout names it, even
// when it is redirected to a regular file), else -1. Such a file is written through the
// stream's own descriptor, sharing its offset, so that the output goes in among the tool's
// text instead of over it, and it is never emptied or renamed over.
int standard_stream_of(const struct stat& info) {
    const int streams[] = {STDOUT_FILENO, STDERR_FILENO};
    for (int fd : streams) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && stream.st_dev == info.st_dev && stream.st_ino == info.st_ino)
            return fd;
    }
    return -1;
}

// Creates `path` with `flags` if it does not exist yet, noting it as created.
int create_new(const char* path, int flags, bool* created, char* created_path, size_t size) {
    int fd = open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        *created = true;
        if (!path_copy(created_path, size, path))
            created_path[0] = '\0';
    }
    return fd;
}

// Opens `path` as it is, created here only if it did not exist, so that a refused load knows
// what to remove.
int open_for_writing(const char* path, int flags, bool* created, char* created_path, size_t size) {
    int fd = create_new(path, flags, created, created_path, size);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    fd = open(path, flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // O_EXCL does not follow a link: this is a link to nowhere, so create its target.
    char target[PATH_MAX];
    if (!link_end(path, target, sizeof target))
        return -1;
    return create_new(target, flags, created, created_path, size);
}

// The stream on `fd`, taking it over: through the standard stream's own descriptor for the file
// behind one (standard_stream_of).
std::FILE* stream_on(int fd, bool append) {
    struct stat info;
    int standard = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? standard_stream_of(info) : -1;
    if (standard >= 0) {
        close(fd);
        fd = fcntl(standard, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
    }
    std::FILE* stream = fdopen(fd, append ? "a" : "w");
    if (stream == nullptr) {
        int reason = errno;
        close(fd);
        errno = reason;
    }
    return stream;
}

} // namespace

std::FILE* files_open(const char* path, bool append, bool* created, char* created_path,
                      size_t size) {
    *created = false;
    int fd = open_for_writing(path, O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0), created,
                              created_path, size);
    return fd < 0 ? nullptr : stream_on(fd, append);
}

bool files_empty(std::FILE* stream) {
    struct stat info;
    if (fstat(fileno(stream), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || standard_stream_of(info) >= 0)
        return true;
    return ftruncate(fileno(stream), 0) == 0;
}

bool files_kind_of(const char* path, files_kind* kind, char* place, size_t size) {
    struct stat info;
    if (stat(path, &info) == 0) {
        if (!S_ISREG(info.st_mode) || standard_stream_of(info) >= 0) {
            *kind = files_special;
            return true;
        }
        *kind = files_regular;
        struct stat own;
        if (lstat(path, &own) == 0 && !S_ISLNK(own.st_mode))
            return path_copy(place, size, path);
        char real[PATH_MAX];
        return realpath(path, real) != nullptr && path_copy(place, size, real);
    }
    if (errno != ENOENT)
        return false;
    *kind = files_missing;
    return link_end(path, place, size);
}

bool files_replace(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool files_remove(const char* path) {
    return std::remove(path) == 0;
}

std::FILE* files_create(const char* path) {
    return std::fopen(path, "wb");
}

void files_say(const char* text) {
    std::fputs(text, stderr);
}

bool files_is_pipe(std::FILE* stream) {
    struct stat info;
    return fstat(fileno(stream), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

namespace {

sigset_t only_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

// Only SIGPIPE's bit of the mask is changed, so what the hold keeps to undo it is that bit.
files_pipe_held files_pipe_hold() {
    sigset_t set = only_sigpipe();
    sigset_t before;
    files_pipe_held held = {false, false};
    if (pthread_sigmask(SIG_BLOCK, &set, &before) == 0)
        held.blocked_before = sigismember(&before, SIGPIPE) == 1;
    held.pending_before = sigpipe_pending();
    return held;
}

void files_pipe_release(const files_pipe_held& held) {
    // Only a SIGPIPE these writes raised is taken away; one that was already waiting stays.
    if (!held.pending_before && sigpipe_pending()) {
        sigset_t set = only_sigpipe();
        struct timespec now = {0, 0};
        int saved = errno;
        sigtimedwait(&set, nullptr, &now);
        errno = saved;
    }
    if (!held.blocked_before) {
        sigset_t set = only_sigpipe();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}
