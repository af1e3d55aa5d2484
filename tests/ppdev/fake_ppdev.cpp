// A stand-in for the kernel's ppdev driver, preloaded (LD_PRELOAD) into a process under test so
// that a port library can be driven without a parallel port.
//
// It answers open, close and ioctl for the fake devices the way ppdev does: register requests
// need the port claimed first (EINVAL otherwise), a second PPCLAIM and a PPRELEASE without a
// claim are EINVAL too, and the request number is compared as the kernel sees it, an unsigned
// int. A PPCLAIM while the fake /proc names a holder of /dev/parportN's port (parportN/devices/
// active other than "none") is where the kernel would put the caller to sleep with ppdev's
// request lock held, hanging the holder too: it is recorded ("PPCLAIM /dev/parport0 while held
// by ppdev0") and fails with EDEADLK. Opens of /proc/sys/dev/parport/... can be served from a
// directory of fake files, so the library under test reads the real path. Every device request is
// appended to a record file, one line each:
//   open /dev/parport0              open /dev/parport1 ENOENT
//   PPCLAIM /dev/parport0           PPCLAIM /dev/parport0 ENXIO
//   PPWDATA /dev/parport0 0x05      PPRSTATUS /dev/parport0 0x7f
//   PPWDATA /dev/parport0 0x05 ENODEV  (a refused write: the register keeps its value)
//   PPRELEASE /dev/parport0         close /dev/parport0   ("close ... claimed" without release)
//
// Settings, read at every call so a test can change them between loads:
//   FAKE_PPDEV_RECORD   file the record is appended to (none: nothing is recorded)
//   FAKE_PPDEV_DEVICES  colon-separated device paths that exist (default /dev/parport0); any
//                       other /dev/parport* path is missing (ENOENT)
//   FAKE_PPDEV_FAULT    "open:ERRNO", "claim:ERRNO" or "write:ERRNO" (every PPWDATA and
//                       PPWCONTROL of a claimed port, as when the port is gone), optionally
//                       ":PATH" to hit one device only; ERRNO is one of the names in
//                       errno_names below
//   FAKE_PPDEV_PROC     directory that stands in for /proc/sys/dev/parport
//
// Plain C library calls only: the interposed functions run inside the dynamic loader's and the
// C library's own start-up, before any C++ runtime can be relied on.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
// After <sys/ioctl.h>: the request numbers are built with its _IO macros.
#include <linux/ppdev.h>

extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
}

namespace {

constexpr unsigned char fake_status = 0x7F;
const char proc_root[] = "/proc/sys/dev/parport";
const char device_prefix[] = "/dev/parport";

struct errno_name {
    int value;
    const char* name;
};

constexpr errno_name errno_names[] = {
    {ENOENT, "ENOENT"}, {ENODEV, "ENODEV"},   {ENXIO, "ENXIO"},   {EACCES, "EACCES"},
    {EPERM, "EPERM"},   {EBUSY, "EBUSY"},     {EINVAL, "EINVAL"}, {EINTR, "EINTR"},
    {ENOTTY, "ENOTTY"}, {EDEADLK, "EDEADLK"}, {EIO, "EIO"},
};

const char* name_of(int value) {
    for (const errno_name& e : errno_names) {
        if (e.value == value)
            return e.name;
    }
    return "E?";
}

int value_of(const char* name, size_t length) {
    for (const errno_name& e : errno_names) {
        if (std::strlen(e.name) == length && std::strncmp(e.name, name, length) == 0)
            return e.value;
    }
    return EIO;
}

// The C library's own functions, found past this library in the search order.
using openat_function = int (*)(int, const char*, int, ...);
using close_function = int (*)(int);
using ioctl_function = int (*)(int, unsigned long, ...);

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

openat_function next_openat = nullptr;
close_function next_close = nullptr;
ioctl_function next_ioctl = nullptr;

int real_openat(int dirfd, const char* path, int flags, mode_t mode) {
    if (next_openat == nullptr)
        next_openat = next<openat_function>("openat64");
    return next_openat(dirfd, path, flags, mode);
}

int real_close(int fd) {
    if (next_close == nullptr)
        next_close = next<close_function>("close");
    return next_close(fd);
}

int real_ioctl(int fd, unsigned long request, void* argument) {
    if (next_ioctl == nullptr)
        next_ioctl = next<ioctl_function>("ioctl");
    return next_ioctl(fd, request, argument);
}

void record(const char* format, ...) {
    const char* path = std::getenv("FAKE_PPDEV_RECORD");
    if (path == nullptr || *path == '\0')
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (length > static_cast<int>(sizeof line) - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    int fd = real_openat(AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written = write(fd, line, static_cast<size_t>(length));
    (void)written;
    real_close(fd);
}

bool listed(const char* path, const char* list) {
    size_t length = std::strlen(path);
    for (const char* item = list; *item != '\0';) {
        const char* end = std::strchr(item, ':');
        size_t item_length = end ? static_cast<size_t>(end - item) : std::strlen(item);
        if (item_length == length && std::strncmp(item, path, length) == 0)
            return true;
        if (end == nullptr)
            break;
        item = end + 1;
    }
    return false;
}

bool device_exists(const char* path) {
    const char* list = std::getenv("FAKE_PPDEV_DEVICES");
    return listed(path, list ? list : "/dev/parport0");
}

bool is_fake_device(const char* path) {
    return std::strncmp(path, device_prefix, sizeof device_prefix - 1) == 0 || device_exists(path);
}

// The error FAKE_PPDEV_FAULT injects at `stage` ("open" or "claim") for `path`, or 0.
int injected_fault(const char* stage, const char* path) {
    const char* fault = std::getenv("FAKE_PPDEV_FAULT");
    if (fault == nullptr)
        return 0;
    size_t stage_length = std::strlen(stage);
    if (std::strncmp(fault, stage, stage_length) != 0 || fault[stage_length] != ':')
        return 0;
    const char* name = fault + stage_length + 1;
    const char* only = std::strchr(name, ':');
    if (only != nullptr && std::strcmp(only + 1, path) != 0)
        return 0;
    return value_of(name, only ? static_cast<size_t>(only - name) : std::strlen(name));
}

// The fake ports' registers, which outlive an open like the hardware's, and the open files.
struct fake_port {
    char path[128];
    unsigned char data;
    unsigned char control;
};

struct open_file {
    int fd; // -1: slot free
    fake_port* port;
    bool claimed;
};

fake_port ports[8];
int port_count = 0;
open_file files[16] = {
    {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false},
    {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false},
    {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false},
    {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false}, {-1, nullptr, false},
};

fake_port* port_named(const char* path) {
    for (int i = 0; i < port_count; ++i) {
        if (std::strcmp(ports[i].path, path) == 0)
            return &ports[i];
    }
    if (port_count == 8)
        return nullptr;
    fake_port* port = &ports[port_count++];
    std::snprintf(port->path, sizeof port->path, "%s", path);
    port->data = 0;
    port->control = 0;
    return port;
}

open_file* file_of(int fd) {
    for (open_file& file : files) {
        if (fd >= 0 && file.fd == fd)
            return &file;
    }
    return nullptr;
}

int fail(int error) {
    errno = error;
    return -1;
}

int open_fake_device(const char* path) {
    int error = device_exists(path) ? injected_fault("open", path) : ENOENT;
    open_file* slot = nullptr;
    for (open_file& file : files) {
        if (file.fd < 0) {
            slot = &file;
            break;
        }
    }
    fake_port* port = error == 0 ? port_named(path) : nullptr;
    if (error == 0 && (slot == nullptr || port == nullptr))
        error = EMFILE;
    if (error != 0) {
        record("open %s %s", path, name_of(error));
        return fail(error);
    }
    // A real descriptor, so the number is the process's own and cannot clash.
    int fd = real_openat(AT_FDCWD, "/dev/null", O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    *slot = {fd, port, false};
    record("open %s", path);
    return fd;
}

int open_any(int dirfd, const char* path, int flags, mode_t mode) {
    if (path != nullptr && path[0] == '/') {
        if (is_fake_device(path))
            return open_fake_device(path);
        const char* proc = std::getenv("FAKE_PPDEV_PROC");
        size_t root_length = sizeof proc_root - 1;
        if (proc != nullptr && std::strncmp(path, proc_root, root_length) == 0 &&
            (path[root_length] == '/' || path[root_length] == '\0')) {
            char redirected[4096];
            std::snprintf(redirected, sizeof redirected, "%s%s", proc, path + root_length);
            return real_openat(AT_FDCWD, redirected, flags, mode);
        }
    }
    return real_openat(dirfd, path, flags, mode);
}

bool takes_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

struct request_name {
    unsigned int request;
    const char* name;
};

constexpr request_name request_names[] = {
    {PPCLAIM, "PPCLAIM"},       {PPRELEASE, "PPRELEASE"}, {PPWDATA, "PPWDATA"},
    {PPRDATA, "PPRDATA"},       {PPRSTATUS, "PPRSTATUS"}, {PPWCONTROL, "PPWCONTROL"},
    {PPRCONTROL, "PPRCONTROL"},
};

const char* request_name_of(unsigned int request) {
    for (const request_name& r : request_names) {
        if (r.request == request)
            return r.name;
    }
    return nullptr;
}

// The holder the fake /proc names for the port behind `path` (/dev/parportN), into `holder`;
// false when the port is free or there is no such note.
bool held_by(const char* path, char* holder, size_t size) {
    const char* proc = std::getenv("FAKE_PPDEV_PROC");
    size_t prefix_length = sizeof device_prefix - 1;
    if (proc == nullptr || std::strncmp(path, device_prefix, prefix_length) != 0)
        return false;
    char active[4096];
    std::snprintf(active, sizeof active, "%s/parport%s/devices/active", proc, path + prefix_length);
    int fd = real_openat(AT_FDCWD, active, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ssize_t length = read(fd, holder, size - 1);
    real_close(fd);
    if (length <= 0)
        return false;
    holder[length] = '\0';
    holder[std::strcspn(holder, "\n")] = '\0';
    return std::strcmp(holder, "none") != 0;
}

int fake_ioctl(open_file* file, unsigned int request, void* argument) {
    const char* path = file->port->path;
    const char* name = request_name_of(request);
    if (name == nullptr) {
        record("ioctl %s 0x%08x EINVAL", path, request);
        return fail(EINVAL);
    }
    char holder[64];
    if (request == PPCLAIM && !file->claimed && held_by(path, holder, sizeof holder)) {
        record("PPCLAIM %s while held by %s", path, holder);
        return fail(EDEADLK);
    }
    if (request == PPCLAIM) {
        int error = file->claimed ? EINVAL : injected_fault("claim", path);
        if (error != 0) {
            record("PPCLAIM %s %s", path, name_of(error));
            return fail(error);
        }
        file->claimed = true;
        record("PPCLAIM %s", path);
        return 0;
    }
    if (!file->claimed) {
        record("%s %s EINVAL", name, path);
        return fail(EINVAL);
    }
    auto* byte = static_cast<unsigned char*>(argument);
    if (request == PPWDATA || request == PPWCONTROL) {
        int error = injected_fault("write", path);
        if (error != 0) {
            record("%s %s 0x%02x %s", name, path, *byte, name_of(error));
            return fail(error);
        }
    }
    switch (request) {
    case PPRELEASE:
        file->claimed = false;
        record("PPRELEASE %s", path);
        return 0;
    case PPWDATA: file->port->data = *byte; break;
    case PPWCONTROL: file->port->control = *byte; break;
    case PPRDATA: *byte = file->port->data; break;
    case PPRCONTROL: *byte = file->port->control; break;
    case PPRSTATUS: *byte = fake_status; break;
    }
    record("%s %s 0x%02x", name, path, *byte);
    return 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return open_any(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return open_any(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return open_any(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (takes_mode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return open_any(dirfd, path, flags, mode);
}

// The checked entries that _FORTIFY_SOURCE builds call; they never take a mode.
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
    return open_any(AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
    return open_any(AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat_2(int dirfd, const char* path, int flags) {
    return open_any(dirfd, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat64_2(int dirfd, const char* path, int flags) {
    return open_any(dirfd, path, flags, 0);
}

__attribute__((visibility("default"))) int close(int fd) {
    open_file* file = file_of(fd);
    if (file != nullptr) {
        record(file->claimed ? "close %s claimed" : "close %s", file->port->path);
        file->fd = -1;
    }
    return real_close(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    open_file* file = file_of(fd);
    if (file != nullptr)
        return fake_ioctl(file, static_cast<unsigned int>(request), argument);
    return real_ioctl(fd, request, argument);
}
}
