/*
 * Runs host programs directly by fork and exec, with no shell between. Both start and capture go
 * through start_with; the child sets up its streams and folder, then becomes the program, while
 * the parent gets only a pid. A child that fails on the way exits with 127, so this shows up as a
 * status when the pid is waited for, not as -1 from start.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers lead into the given strings, which must outlive the result unchanged; execvp needs
// the closing null.
std::vector<char*> argument_vector(std::vector<std::string>& strings) {
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(char* const* argv, const redirections& streams, int out_fd,
                             int err_fd) {
    // An ignored SIGPIPE would stay ignored across exec.
    signal(SIGPIPE, SIG_DFL);
    int in = open(streams.in.c_str(), O_RDONLY);
    if (out_fd < 0)
        out_fd = open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err_fd < 0)
        err_fd = open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out_fd < 0 || err_fd < 0 || dup2(in, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0)
        _exit(127);
    if (!streams.cwd.empty() && chdir(streams.cwd.c_str()) != 0)
        _exit(127);
    execvp(argv[0], argv);
    _exit(127);
}

pid_t start_with(const std::vector<std::string>& command, const redirections& streams, int out_fd,
                 int err_fd) {
    if (command.empty())
        return -1;
    // Copied and laid out before the fork, because the child may not allocate memory.
    std::vector<std::string> strings = command;
    std::vector<char*> argv = argument_vector(strings);
    pid_t pid = fork();
    if (pid == 0)
        exec_child(argv.data(), streams, out_fd, err_fd);
    return pid;
}

int shell_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Signal 9 gives 137.
    return 128 + WTERMSIG(status);
}

} // namespace

pid_t start(const std::vector<std::string>& command, const redirections& streams) {
    return start_with(command, streams, -1, -1);
}

int ended(pid_t pid) {
    int status = 0;
    pid_t got;
    do
        got = waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return -1;
    // A finished pid is reaped here, so asking again gives 127.
    return got == pid ? shell_status(status) : 127;
}

int wait_for_end(pid_t pid) {
    int status = 0;
    pid_t got;
    do
        got = waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    return got == pid ? shell_status(status) : 127;
}

captured capture(const std::vector<std::string>& command) {
    captured result{127, {}, {}};
    int out[2], err[2];
    // Close-on-exec keeps the spare pipe ends out of the program, which has its own copies as
    // streams 1 and 2.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    pid_t pid = start_with(command, {}, out[1], err[1]);
    // While this process held a write end, the reads below would never see end of file.
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = pid < 0 ? 0 : 2;
    // Both pipes are drained together: a program blocked on one full pipe would never finish the
    // other.
    while (open_streams > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished stream no longer wakes the loop.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    if (pid >= 0)
        result.status = wait_for_end(pid);
    return result;
}

void run_or_exit(const std::vector<std::string>& command, const redirections& streams) {
    pid_t pid = start(command, streams);
    int status = pid < 0 ? 127 : wait_for_end(pid);
    if (status != 0) {
        std::fprintf(stderr, "run_cases: %s failed (status %d)\n", command[0].c_str(), status);
        std::exit(1);
    }
}
