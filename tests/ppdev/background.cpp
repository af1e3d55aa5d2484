#include "background.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// As run_program's children: the settings the tests control are not inherited.
const char* const removed_settings[] = {"LD_PRELOAD=",      "LD_LIBRARY_PATH=", "FAKE_PPDEV_",
                                        "LC75824_PARPORT=", "VCHIP_",           "ASAN_OPTIONS="};

std::vector<std::string> environment(const std::vector<std::string>& added) {
    std::vector<std::string> env;
    std::string asan_options;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool removed = false;
        for (const char* prefix : removed_settings)
            removed = removed || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            asan_options = *entry + 13;
        if (!removed)
            env.push_back(*entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    // The fake driver is preloaded ahead of the AddressSanitizer runtime.
    asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    env.push_back("ASAN_OPTIONS=" + asan_options);
    return env;
}

} // namespace

background_run start_in_background(const std::string& program, const std::string& input,
                                   const std::vector<std::string>& env, const fs::path& dir) {
    background_run run;
    run.out = dir / "out";
    run.err = dir / "err";
    fs::path in = dir / "in";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> env_strings = environment(env);
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    run.pid = fork();
    if (run.pid == 0) {
        int in_fd = open(in.c_str(), O_RDONLY);
        int out_fd = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0)
            _exit(126);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        std::signal(SIGINT, SIG_DFL);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return run;
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_shows(const fs::path& file, const std::string& text, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (file_text(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ending wait_for_end(const background_run& run, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            return {false, -1, SIGKILL};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(status))
        return {true, -1, WTERMSIG(status)};
    return {true, WEXITSTATUS(status), 0};
}
