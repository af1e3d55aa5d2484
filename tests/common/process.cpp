#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

using steady_clock = std::chrono::steady_clock;

// Without a time limit, reading stops once the program has been silent this long.
constexpr int silence_ms = 30000;

std::string name_of(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

bool dropped(const std::string& entry, const std::vector<std::string>& names) {
    for (const std::string& prefix : names) {
        if (entry.starts_with(prefix))
            return true;
    }
    return false;
}

bool set_by(const std::string& entry, const std::vector<std::string>& added) {
    std::string name = name_of(entry);
    for (const std::string& a : added) {
        if (name_of(a) == name)
            return true;
    }
    return false;
}

std::vector<std::string> child_environment(const run_options& options) {
    std::vector<std::string> env;
    std::string asan_options;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (dropped(entry, options.dropped) || set_by(entry, options.env))
            continue;
        if (entry.starts_with("ASAN_OPTIONS="))
            asan_options = entry.substr(13);
        else
            env.push_back(entry);
    }
    bool preloading = false;
    for (const std::string& entry : options.env) {
        env.push_back(entry);
        preloading = preloading || entry.starts_with("LD_PRELOAD=");
    }
    if (preloading)
        asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    if (!asan_options.empty())
        env.push_back("ASAN_OPTIONS=" + asan_options);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Where one of the child's standard streams comes from: a descriptor of ours, or a file.
struct stream_source {
    int fd = -1;
    const char* file = nullptr;
    int flags = 0;
};

stream_source from_file(const std::string& file, int flags) {
    return {-1, file.c_str(), flags};
}

// Starts `command` with `streams` as its 0, 1 and 2. Everything is prepared before fork: the
// suites start programs from several threads at a time, and between fork and exec the child
// only makes system calls.
//
// fork, not posix_spawn: no spawn attribute starts a program with a signal ignored (only the
// parent's own disposition, process-wide, would carry over), and posix_spawn reports a program
// that cannot be run to the caller instead of giving it a pid that ends with 127 or 126 as a
// shell's would, which is what every caller here reaps and the tests hold it to.
int spawn(const std::vector<std::string>& command, const run_options& options,
          const stream_source (&streams)[3]) {
    if (command.empty())
        return -1;
    std::vector<std::string> env_strings = child_environment(options);
    std::vector<char*> envp = pointers(env_strings);
    std::vector<std::string> arg_strings = command;
    std::vector<char*> argv = pointers(arg_strings);
    std::string program = command[0].find('/') == std::string::npos ? which(command[0]) : "";
    if (program.empty())
        program = command[0];

    int pid = fork();
    if (pid != 0)
        return pid;
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (int signal : options.ignored)
        std::signal(signal, SIG_IGN);
    if (options.own_group)
        setpgid(0, 0);
    for (int target = 0; target < 3; ++target) {
        int fd = streams[target].fd;
        if (streams[target].file != nullptr)
            fd = open(streams[target].file, streams[target].flags, 0644);
        if (fd < 0 || dup2(fd, target) < 0)
            _exit(127);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
        _exit(126);
    close_range(3, ~0U, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

struct pipe_ends {
    int read = -1;
    int write = -1;
};

// Close-on-exec: a program started from another thread meanwhile must not hold our ends open.
pipe_ends make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    return {fds[0], fds[1]};
}

void close_fd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The exit status as the shell shows it, or -1 when there is none; *signal the signal that
// ended the program, if any.
int shell_status(int wait_status, int* signal) {
    *signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
           : WIFSIGNALED(wait_status) ? 128 + *signal
                                      : -1;
}

int wait_status(int pid, int* signal) {
    *signal = 0;
    if (pid <= 0) // never waitpid's "any child"
        return -1;
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid)
        return -1;
    return shell_status(status, signal);
}

int milliseconds_left(steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Feeds `input` to `in` and reads `out` into `out_sink`, `err` into `err_sink` until both end,
// closing each. False, the descriptors left open if there was a deadline, when `deadline` passed
// first, or, without one, when the program was silent for silence_ms.
bool exchange(int& in, const std::string& input, int& out, std::string& out_sink, int& err,
              std::string& err_sink, std::optional<steady_clock::time_point> deadline) {
    size_t written = 0;
    if (in >= 0 && input.empty())
        close_fd(in);
    bool ended = true;
    while (out >= 0 || err >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in >= 0)
            fds[n++] = {in, POLLOUT, 0};
        if (out >= 0)
            fds[n++] = {out, POLLIN, 0};
        if (err >= 0)
            fds[n++] = {err, POLLIN, 0};
        int ready =
            poll(fds, static_cast<nfds_t>(n), deadline ? milliseconds_left(*deadline) : silence_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ended = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in) {
                ssize_t w = write(in, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                if (w < 0 || written == input.size())
                    close_fd(in);
                continue;
            }
            char buf[65536];
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r > 0) {
                (fds[i].fd == out ? out_sink : err_sink).append(buf, static_cast<size_t>(r));
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            close_fd(fds[i].fd == out ? out : err);
        }
    }
    // A program past its deadline keeps its pipes until it is killed: closed first, they could
    // end it another way.
    if (ended || !deadline) {
        close_fd(in);
        close_fd(out);
        close_fd(err);
    }
    return ended;
}

// Kills the program, and the group it leads when it has one (the program itself too: it may not
// have made its group yet).
void kill_program(int pid, bool own_group) {
    if (pid <= 0) // kill(-1, ...) would reach every process of the user's
        return;
    if (own_group)
        kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

// Reaps the program; with a deadline, one still running then (or whose outputs did not end in
// time) is killed first. Returns the status and sets *signal and *timed_out.
int reap(int pid, bool own_group, bool outputs_ended,
         std::optional<steady_clock::time_point> deadline, int* signal, bool* timed_out) {
    *timed_out = false;
    if (!deadline)
        return wait_status(pid, signal);
    if (outputs_ended) {
        // The outputs closed; the program may still be ending.
        while (true) {
            int status = 0;
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return shell_status(status, signal);
            if ((done < 0 && errno != EINTR) || steady_clock::now() >= *deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    kill_program(pid, own_group);
    *timed_out = true;
    return wait_status(pid, signal);
}

std::optional<steady_clock::time_point> deadline_after(int seconds) {
    if (seconds <= 0)
        return std::nullopt;
    return steady_clock::now() + std::chrono::seconds(seconds);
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
    run_result result{"", "", -1};
    bool file_input = !options.in_file.empty();
    pipe_ends in = file_input ? pipe_ends{} : make_pipe();
    pipe_ends out = make_pipe();
    pipe_ends err = options.one_output ? pipe_ends{} : make_pipe();
    int pid = -1;
    if ((file_input || in.read >= 0) && out.read >= 0 && (options.one_output || err.read >= 0)) {
        stream_source streams[3] = {{in.read}, {out.write}, {err.write}};
        if (options.one_output)
            streams[2] = {out.write};
        if (file_input)
            streams[0] = from_file(options.in_file, O_RDONLY);
        pid = spawn(command, options, streams);
    }
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    if (pid < 0) {
        close_fd(in.write);
        close_fd(out.read);
        close_fd(err.read);
        return result;
    }
    auto deadline = deadline_after(options.time_limit);
    bool ended = exchange(in.write, input, out.read, result.out, err.read, result.err, deadline);
    result.status =
        reap(pid, options.own_group, ended, deadline, &result.signal, &result.timed_out);
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);
    return result;
}

session start_program(const std::string& program, const run_options& options) {
    return start_command({program}, options);
}

session start_command(const std::vector<std::string>& command, const run_options& options) {
    std::signal(SIGPIPE, SIG_IGN);
    session s;
    s.own_group = options.own_group;
    pipe_ends in = make_pipe();
    pipe_ends out = make_pipe();
    pipe_ends err = make_pipe();
    if (in.read >= 0 && out.read >= 0 && err.read >= 0)
        s.pid = spawn(command, options, {{in.read}, {out.write}, {err.write}});
    close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    s.to_child = in.write;
    s.from_child = out.read;
    s.errors_from_child = err.read;
    return s;
}

session::session(session&& other) noexcept
    : pid(std::exchange(other.pid, -1)), to_child(std::exchange(other.to_child, -1)),
      from_child(std::exchange(other.from_child, -1)),
      errors_from_child(std::exchange(other.errors_from_child, -1)), seen(std::move(other.seen)),
      err(std::move(other.err)), signal(other.signal), timed_out(other.timed_out),
      own_group(other.own_group), reaped(other.reaped) {}

session::~session() {
    close_fd(to_child);
    close_fd(from_child);
    close_fd(errors_from_child);
    if (pid > 0 && !reaped) {
        kill_program(pid, own_group);
        int ended_by = 0;
        wait_status(pid, &ended_by);
    }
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

bool send(session& s, const std::string& input) {
    return write(s.to_child, input.data(), input.size()) == static_cast<ssize_t>(input.size());
}

int finish(session& s, int seconds) {
    close_fd(s.to_child);
    if (s.pid <= 0) { // never started
        close_fd(s.from_child);
        close_fd(s.errors_from_child);
        return -1;
    }
    if (seconds > 0) {
        auto deadline = deadline_after(seconds);
        bool ended =
            exchange(s.to_child, "", s.from_child, s.seen, s.errors_from_child, s.err, deadline);
        int status = reap(s.pid, s.own_group, ended, deadline, &s.signal, &s.timed_out);
        s.reaped = true;
        close_fd(s.from_child);
        close_fd(s.errors_from_child);
        return status;
    }
    char buf[4096];
    ssize_t r;
    if (s.from_child >= 0) {
        while ((r = read(s.from_child, buf, sizeof buf)) > 0)
            s.seen.append(buf, static_cast<size_t>(r));
    }
    close_fd(s.from_child);
    // What the program says on standard error is short and fits the pipe, so reading it last
    // cannot hold the program up.
    while ((r = read(s.errors_from_child, buf, sizeof buf)) > 0)
        s.err.append(buf, static_cast<size_t>(r));
    close_fd(s.errors_from_child);
    s.reaped = true;
    return wait_status(s.pid, &s.signal);
}

int start_in_background(const std::vector<std::string>& command, const run_options& options) {
    auto or_null = [](const std::string& file) {
        return file.empty() ? std::string("/dev/null") : file;
    };
    std::string in = or_null(options.in_file);
    std::string out = or_null(options.out_file);
    std::string err = or_null(options.err_file);
    int made = O_WRONLY | O_CREAT | O_TRUNC;
    return spawn(command, options,
                 {from_file(in, O_RDONLY), from_file(out, made), from_file(err, made)});
}

int ended(int pid) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0)
        return -1;
    int signal = 0;
    return got == pid ? shell_status(status, &signal) : 127;
}

int wait_for_end(int pid) {
    int signal = 0;
    int status = wait_status(pid, &signal);
    return status < 0 ? 127 : status;
}

std::string which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}
