#include "port_wait.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int poll_interval_ms = 50;

// Reads the port's holder into `name`; false when the port is free or the file cannot be read.
bool read_holder(int number, char* name, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/sys/dev/parport/parport%d/devices/active", number);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t length = read(fd, name, size - 1);
    close(fd);
    if (length <= 0)
        return false;
    name[length] = '\0';
    name[std::strcspn(name, "\n")] = '\0';
    return name[0] != '\0' && std::strcmp(name, "none") != 0;
}

} // namespace

bool port_wait_until_free(const char* path, int number) {
    char holder[64];
    if (number < 0 || !read_holder(number, holder, sizeof holder))
        return true;
    std::fprintf(stderr,
                 "inpout32: %s is held by %s; waiting for it to be released (Ctrl+C ends the "
                 "wait)\n",
                 path, holder);
    do {
        // poll, unlike a restarted read, always returns early when a handler has run.
        if (poll(nullptr, 0, poll_interval_ms) < 0 && errno == EINTR) {
            std::fprintf(stderr, "inpout32: stopped waiting for %s\n", path);
            return false;
        }
    } while (read_holder(number, holder, sizeof holder));
    return true;
}
