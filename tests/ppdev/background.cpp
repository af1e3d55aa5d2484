/*
 * Starts a program with its streams on files in one folder, then follows it by polling every 10 ms
 * against a steady-clock deadline. file_shows watches what a file holds, while wait_for_end
 * watches the process and reaps it, so it is called once per run.
 */
#include "background.h"

#include "tests/common/process.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

background_run start_in_background(const std::string& program, const std::string& input,
                                   const std::vector<std::string>& env, const fs::path& dir) {
    background_run run;
    run.out = dir / "out";
    run.err = dir / "err";
    fs::path in = dir / "in";
    // The temporary stream is closed at the end of this statement, so the input is on disk before
    // the program starts.
    std::ofstream(in, std::ios::binary) << input;
    run.pid = start_in_background({program}, {.env = env,
                                              .in_file = in.string(),
                                              .out_file = run.out.string(),
                                              .err_file = run.err.string()});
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
    // The file is read before the clock, so even 0 seconds allows one look; a file not there yet
    // reads as empty.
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
            // Blocks until the killed process is reaped, leaving no zombie.
            waitpid(run.pid, &status, 0);
            return {false, -1, SIGKILL};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exit status 3 gives {true, 3, 0}; an end by SIGTERM gives {true, -1, 15}.
    if (WIFSIGNALED(status))
        return {true, -1, WTERMSIG(status)};
    return {true, WEXITSTATUS(status), 0};
}
