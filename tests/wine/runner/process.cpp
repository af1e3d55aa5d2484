/*
 * Starts child processes with chosen descriptors, folder and environment, and gets their output
 * and exit status back under a time limit. A whole run goes through run_with, which makes the
 * pipes, spawns the child and hands them to collect to feed, read and reap. A dialogue leaves the
 * pipes open between calls instead: the caller sends and reads in turns and ends with finish,
 * which reaps the child. Failure to make a pipe, or to fork in a whole run, ends the suite with
 * status 2.
 */
#include "process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Atomic, so that runs in several threads can count their time-outs.
std::atomic<int> timeouts{0};

using steady_clock = std::chrono::steady_clock;

// Applies to inherited variables only: a name listed here still reaches the child when the caller
// sets it in `env`.
bool dropped_by_run(const std::string& name) {
    return name.starts_with("VCHIP_") || name == "LD_LIBRARY_PATH" || name == "WINEPATH" ||
           name == "LC_FIXTURE_MARKER";
}

bool dropped_by_run_from_file(const std::string& name) {
    return name.starts_with("VCHIP_");
}

// The suite's environment less what `dropped` names, with `env` on top.
std::vector<std::string> environment(bool (*dropped)(const std::string&), const env_settings& env) {
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Names set in `env` are left out here, so that the child does not get two entries for one
        // variable.
        if ((dropped == nullptr || !dropped(name)) && !env.contains(name))
            all.push_back(entry);
    }
    for (const auto& [name, value] : env)
        all.push_back(name + "=" + value);
    return all;
}

// The pointers borrow the strings' own storage, so `strings` must stay alive and unchanged until
// exec. The null at the end is what execve takes as the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Starts `cmd`. Each of in/out/err is a descriptor for the child's 0/1/2, or -1 to leave the
// suite's own. Everything is prepared before fork: between fork and exec the child (of a
// process with other threads) only makes system calls.
int spawn(const std::vector<std::string>& cmd, std::vector<std::string> env,
          const std::filesystem::path& cwd, int in, int out, int err) {
    std::vector<std::string> args = cmd;
    // execve does not search PATH, so the search is done here, with the suite's PATH and not one
    // given in `env`.
    std::string program = args[0].find('/') == std::string::npos ? which(args[0]) : args[0];
    if (program.empty())
        program = args[0];
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    std::string dir = cwd.string();
    pid_t pid = fork();
    // The parent leaves here with the child's pid, or with -1 when fork failed; everything below
    // runs in the child.
    if (pid != 0)
        return pid;
    // _exit, unlike exit, does not flush the output buffers copied from the parent, which would
    // print their text twice.
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(127);
    // The copies made by dup2 do not carry the close-on-exec flag of the pipes, so they survive
    // the exec.
    if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0) ||
        (err >= 0 && dup2(err, 2) < 0))
        _exit(127);
    // An ignored signal stays ignored across exec, so a child of a suite that ignores SIGPIPE
    // would inherit that.
    signal(SIGPIPE, SIG_DFL);
    close_range(3, ~0U, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

// A normal exit gives 0 to 255 and a signal its negated number, such as -9 for SIGKILL, so the two
// cannot be confused.
int decoded(int wait_status) {
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    return -WTERMSIG(wait_status);
}

// Never negative, because poll takes a negative time-out as waiting without limit.
int milliseconds_left(steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void report_time_out(const std::vector<std::string>& cmd) {
    timeouts++;
    // Built whole and printed by one call, so that lines from other threads do not land inside it.
    std::string line = "time-out: killed after " + std::to_string(time_limit) + " s:";
    for (const auto& a : cmd)
        line += " " + a;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Feeds `input` (when `in` is a pipe) and collects both outputs until they end, then reaps the
// child; past the time limit the child is killed.
run_outcome collect(const std::vector<std::string>& cmd, int pid, int in, const std::string& input,
                    int out, int err) {
    run_outcome o;
    auto deadline = steady_clock::now() + std::chrono::seconds(time_limit);
    size_t written = 0;
    // With nothing to feed, the pipe is closed at once and the child sees the end of its input.
    if (in >= 0 && input.empty()) {
        close(in);
        in = -1;
    }
    bool killed = false;
    // Both outputs are watched together: reading one to its end first could stall a child that has
    // filled the other.
    while (out >= 0 || err >= 0 || in >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in >= 0)
            fds[n++] = {in, POLLOUT, 0};
        if (out >= 0)
            fds[n++] = {out, POLLIN, 0};
        if (err >= 0)
            fds[n++] = {err, POLLIN, 0};
        int ready = poll(fds, n, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means that the deadline has passed; a poll error is handled the same way.
        if (ready <= 0) {
            killed = true;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the
            // read below then returns 0.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in) {
                ssize_t w = write(in, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // A failed write ends the feeding but not the run, as a program may stop reading
                // early. A reader that has gone is reported as an error only while SIGPIPE is
                // ignored or blocked in this process.
                if (w < 0 || written == input.size()) {
                    close(in);
                    in = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == out ? o.out : o.err).append(buffer, static_cast<size_t>(r));
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            close(fds[i].fd);
            (fds[i].fd == out ? out : err) = -1;
        }
    }
    for (int fd : {in, out, err})
        if (fd >= 0)
            close(fd);
    int wait_status = 0;
    if (!killed) {
        // The outputs closed; the program may still be ending.
        while (true) {
            // Polls instead of blocking, so that a child which closed its outputs but keeps
            // running still meets the deadline.
            pid_t done = waitpid(pid, &wait_status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 || steady_clock::now() >= deadline) {
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (killed) {
        kill(pid, SIGKILL);
        // Blocks only briefly after SIGKILL, and reaps the child so that it does not stay a
        // zombie.
        waitpid(pid, &wait_status, 0);
        report_time_out(cmd);
    }
    o.status = decoded(wait_status);
    return o;
}

struct pipe_ends {
    int read = -1;
    int write = -1;
};

pipe_ends make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(2);
    }
    return {fds[0], fds[1]};
}

run_outcome run_with(const std::vector<std::string>& cmd, int stdin_file, const std::string& input,
                     const std::filesystem::path& cwd, std::vector<std::string> env) {
    // With a file as stdin both ends stay -1, and collect then has nothing to feed.
    pipe_ends in = stdin_file < 0 ? make_pipe() : pipe_ends{};
    pipe_ends out = make_pipe();
    pipe_ends err = make_pipe();
    int pid = spawn(cmd, std::move(env), cwd, stdin_file < 0 ? in.read : stdin_file, out.write,
                    err.write);
    // The suite's copies of the child's ends must go before collecting: while it held a write end
    // itself, the outputs would never reach their end.
    for (int fd : {in.read, out.write, err.write})
        if (fd >= 0)
            close(fd);
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    return collect(cmd, pid, in.write, input, out.read, err.read);
}

} // namespace

run_outcome run(const std::vector<std::string>& cmd, const std::string& input,
                const std::filesystem::path& cwd, const env_settings& env) {
    return run_with(cmd, -1, input, cwd, environment(dropped_by_run, env));
}

run_outcome run_from_file(const std::vector<std::string>& cmd, const std::filesystem::path& script,
                          const std::filesystem::path& cwd, const env_settings& env) {
    int file = open(script.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        std::perror(script.c_str());
        std::exit(2);
    }
    // run_with leaves the file open, so it is closed here. The child reads from the descriptor
    // directly and nothing passes through a pipe.
    run_outcome o = run_with(cmd, file, {}, cwd, environment(dropped_by_run_from_file, env));
    close(file);
    return o;
}

// The child gets the suite's full environment and its stderr. The caller owns the result and must
// pass it to finish, which closes the pipes and reaps the child.
dialogue start_dialogue(const std::vector<std::string>& cmd) {
    pipe_ends in = make_pipe();
    pipe_ends out = make_pipe();
    int pid = spawn(cmd, environment(nullptr, {}), {}, in.read, out.write, -1);
    close(in.read);
    close(out.write);
    return {pid, in.write, out.read};
}

// `seen` is kept across calls, and text already ending in `suffix` returns true without reading.
// On a time-out, an error or the end of the output it returns false, with what had arrived left in
// `seen`.
bool read_until(dialogue& d, std::string& seen, const std::string& suffix, int seconds) {
    auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    while (!seen.ends_with(suffix)) {
        pollfd fd = {d.from, POLLIN, 0};
        int ready = poll(&fd, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[65536];
        ssize_t r = read(d.from, buffer, sizeof buffer);
        if (r <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(r));
    }
    return true;
}

// The limit covers the whole call, not each read, and a time-out returns the text so far just as
// the end of the output does.
std::string read_rest(dialogue& d, int seconds) {
    std::string rest;
    auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        pollfd fd = {d.from, POLLIN, 0};
        int ready = poll(&fd, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[65536];
        ssize_t r = read(d.from, buffer, sizeof buffer);
        if (r <= 0)
            break;
        rest.append(buffer, static_cast<size_t>(r));
    }
    return rest;
}

// One write only: a partial write counts as failure and the remainder is not sent.
bool send(dialogue& d, const std::string& entry) {
    return write(d.to, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
}

void close_input(dialogue& d) {
    if (d.to >= 0)
        close(d.to);
    // Marks the end as closed, so that finish can follow an earlier call without closing a
    // descriptor twice.
    d.to = -1;
}

// Closes the input first, so that a program reading to its end can stop. The output is not read
// here and is closed at the end, so read_rest has to come before. Returns -1 if the child had to
// be killed or could not be waited for.
int finish(dialogue& d, int seconds) {
    close_input(d);
    auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    int wait_status = 0;
    int status = -1;
    while (true) {
        pid_t done = waitpid(d.pid, &wait_status, WNOHANG);
        if (done == d.pid) {
            status = decoded(wait_status);
            break;
        }
        if (done < 0)
            break;
        if (steady_clock::now() >= deadline) {
            kill(d.pid, SIGKILL);
            waitpid(d.pid, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (d.from >= 0)
        close(d.from);
    d.from = -1;
    return status;
}

std::string which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t at = 0;
    // The `<=` lets an empty element at the end count: "/bin:" tries /bin and then the current
    // folder, as does an empty or unset PATH with its single empty element.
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

// Counts only whole runs that were killed in collect; a dialogue killed by finish does not add to
// it.
int timed_out_runs() {
    return timeouts;
}
