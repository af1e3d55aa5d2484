/*
 * Starts a child process on three pipes with a filtered environment, feeds it the input, then
 * gathers both outputs until each reaches end of file and reaps it. The argument and environment
 * arrays are built before the fork, so the child only rewires descriptors and calls execve.
 */
#include "run_tool.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Entries ending in "=" match one variable exactly; FAKE_PPDEV_ matches every name that starts
// with it.
const char* const removed_settings[] = {"LD_PRELOAD=", "LD_LIBRARY_PATH=", "FAKE_PPDEV_",
                                        "LC75824_PARPORT=", "VCHIP_LOG="};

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
        // Held back so that the option below can be joined to it: "a=1" becomes
        // "a=1:verify_asan_link_order=0".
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

} // namespace

tool_run run_tool(const std::vector<std::string>& command, const std::string& input,
                  const std::vector<std::string>& env) {
    // These strings own the characters envp points to, so they must stay unchanged until execve.
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> envp;
    for (std::string& entry : env_strings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = command;
    std::vector<char*> argv;
    for (std::string& arg : arg_strings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        return {"", "pipe failed", -1};
    // A program that ends before reading its input must not take the test down with it.
    std::signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across execve, so the default is restored for the
        // program.
        std::signal(SIGPIPE, SIG_DFL);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // If the child kept in_pipe[1], its own standard input would never end.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        execve(argv[0], argv.data(), envp.data());
        // 127 is the shell's status for a command not found; _exit leaves the parent's copied
        // stdio buffers unflushed.
        _exit(127);
    }
    // With the parent's write ends left open, the reads below would never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    // The input is small enough for the pipe, so it goes in whole before the outputs are read.
    const char* data = input.data();
    size_t left = input.size();
    while (left > 0) {
        ssize_t n = write(in_pipe[1], data, left);
        if (n <= 0)
            break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    close(in_pipe[1]);

    tool_run result{"", "", -1};
    // Both outputs are watched together, since a child blocked on one full pipe would never close
    // the other.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
