#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const removed_settings[] = {"LD_PRELOAD=", "LD_LIBRARY_PATH=", "FAKE_PPDEV_",
                                        "LC75824_PARPORT=", "VCHIP_"};

bool removed(const char* entry) {
    for (const char* prefix : removed_settings) {
        if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> child_environment(const std::vector<std::string>& added) {
    std::vector<std::string> env;
    std::string asan_options;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            asan_options = *entry + 13;
        else if (!removed(*entry))
            env.push_back(*entry);
    }
    bool preloading = false;
    for (const std::string& entry : added) {
        env.push_back(entry);
        preloading = preloading || entry.rfind("LD_PRELOAD=", 0) == 0;
    }
    if (preloading)
        asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    if (!asan_options.empty())
        env.push_back("ASAN_OPTIONS=" + asan_options);
    return env;
}

int spawn(const std::vector<std::string>& command, const run_options& options, int* in_fd,
          int* out_fd, int* err_fd) {
    int in[2], out[2], err[2];
    if (command.empty() || pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return -1;
    std::vector<std::string> env_strings = child_environment(options.env);
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = command;
    std::vector<char*> argv;
    for (std::string& arg : arg_strings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pid = fork();
    if (pid == 0) {
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        for (int signal : options.ignored)
            std::signal(signal, SIG_IGN);
        if (options.own_group)
            setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    *in_fd = in[1];
    *out_fd = out[0];
    *err_fd = err[0];
    return pid;
}

// The exit status as the shell shows it; *signal the signal that ended the program, if any.
int wait_status(int pid, int* signal) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + *signal : -1;
}

enum class next_output { more, end, none };

// Reads what the program writes next into `seen`: `none` when nothing came for `seconds` or
// the read failed.
next_output read_more(session& s, int seconds) {
    pollfd fd{s.from_child, POLLIN, 0};
    if (poll(&fd, 1, seconds * 1000) <= 0)
        return next_output::none;
    char buf[4096];
    ssize_t r = read(s.from_child, buf, sizeof buf);
    if (r < 0)
        return next_output::none;
    if (r == 0)
        return next_output::end;
    s.seen.append(buf, static_cast<size_t>(r));
    return next_output::more;
}

} // namespace

run_result run_program(const std::vector<std::string>& command, const std::string& input,
                       const run_options& options) {
    // A program that ends before reading its input must not take the test down with it.
    std::signal(SIGPIPE, SIG_IGN);
    int in = -1, out = -1, err = -1;
    int pid = spawn(command, options, &in, &out, &err);
    run_result result{"", "", -1};
    if (pid < 0)
        return result;
    size_t written = 0;
    if (input.empty()) {
        close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in >= 0)
            fds[n++] = {in, POLLOUT, 0};
        if (out >= 0)
            fds[n++] = {out, POLLIN, 0};
        if (err >= 0)
            fds[n++] = {err, POLLIN, 0};
        if (poll(fds, static_cast<nfds_t>(n), 30000) <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in) {
                ssize_t w = write(in, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                if (w < 0 || written == input.size()) {
                    close(in);
                    in = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == out ? result.out : result.err;
            if (r > 0) {
                sink.append(buf, static_cast<size_t>(r));
            } else {
                close(fds[i].fd);
                (fds[i].fd == out ? out : err) = -1;
            }
        }
    }
    for (int fd : {in, out, err})
        if (fd >= 0)
            close(fd);
    result.status = wait_status(pid, &result.signal);
    return result;
}

session start_program(const std::string& program, const run_options& options) {
    return start_command({program}, options);
}

session start_command(const std::vector<std::string>& command, const run_options& options) {
    std::signal(SIGPIPE, SIG_IGN);
    session s;
    s.pid = spawn(command, options, &s.to_child, &s.from_child, &s.errors_from_child);
    return s;
}

bool wait_for(session& s, const std::string& text, int seconds) {
    while (!s.seen.ends_with(text)) {
        if (read_more(s, seconds) != next_output::more)
            return false;
    }
    return true;
}

bool ends_by_itself(session& s, int seconds) {
    next_output got;
    while ((got = read_more(s, seconds)) == next_output::more) {
    }
    return got == next_output::end;
}

void send(session& s, const std::string& input) {
    ssize_t w = write(s.to_child, input.data(), input.size());
    (void)w;
}

int finish(session& s) {
    if (s.to_child >= 0)
        close(s.to_child);
    s.to_child = -1;
    char buf[4096];
    ssize_t r;
    if (s.from_child >= 0) {
        while ((r = read(s.from_child, buf, sizeof buf)) > 0)
            s.seen.append(buf, static_cast<size_t>(r));
        close(s.from_child);
    }
    s.from_child = -1;
    // What the program says on standard error is short and fits the pipe, so reading it last
    // cannot hold the program up.
    while ((r = read(s.errors_from_child, buf, sizeof buf)) > 0)
        s.err.append(buf, static_cast<size_t>(r));
    close(s.errors_from_child);
    s.errors_from_child = -1;
    return wait_status(s.pid, &s.signal);
}
