// on_terminal TYPESCRIPT COMMAND [ARG...]: runs COMMAND with a new terminal as its controlling
// terminal and standard streams, and writes everything that reached the terminal to TYPESCRIPT.
// Exits with the command's status (128 + N if it died of signal N).
//
// script(1) cannot be used for this: it stops reading once the command has exited, and a
// terminal hands its data on to the reading side some time after the write, so the last output
// is sometimes lost. Here the slave side stays open and, once the command has ended, a marker is
// written behind its output: everything the command wrote has arrived when the marker has.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char marker[] = "-- on_terminal: end of the command's output --\n";

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "on_terminal: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

// Reads what the terminal has for up to `wait_ms`; false once nothing came in that time.
bool read_some(int master, std::string& out, int wait_ms) {
    pollfd ready{master, POLLIN, 0};
    int count = poll(&ready, 1, wait_ms);
    if (count < 0 && errno != EINTR)
        die("poll");
    if (count <= 0)
        return false;
    char block[4096];
    ssize_t length = read(master, block, sizeof block);
    if (length < 0 && errno != EINTR && errno != EAGAIN)
        die("read");
    if (length > 0)
        out.append(block, static_cast<size_t>(length));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: on_terminal TYPESCRIPT COMMAND [ARG...]\n");
        return 125;
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        die("posix_openpt");
    const char* name = ptsname(master);
    if (name == nullptr)
        die("ptsname");
    // Held open so that the terminal outlives the command and the marker can follow its output.
    int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        die(name);

    pid_t child = fork();
    if (child < 0)
        die("fork");
    if (child == 0) {
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
            die("controlling terminal");
        for (int fd = 0; fd <= 2; ++fd)
            if (dup2(slave, fd) < 0)
                die("dup2");
        close(slave);
        close(master);
        execvp(argv[2], argv + 2);
        die(argv[2]);
    }

    std::string out;
    int status = 0;
    for (;;) {
        read_some(master, out, 20);
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            die("waitpid");
    }
    if (write(slave, marker, sizeof marker - 1) != static_cast<ssize_t>(sizeof marker - 1))
        die("write");
    // Looked for without its line feed, which the terminal turns into CR LF.
    size_t at;
    while ((at = out.find(marker, 0, sizeof marker - 2)) == std::string::npos)
        if (!read_some(master, out, 10000)) {
            std::fprintf(stderr, "on_terminal: the terminal's output never ended\n");
            return 125;
        }
    out.resize(at);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
        std::fclose(file) != 0)
        die(argv[1]);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
