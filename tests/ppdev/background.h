// The tool started in the background, for the cases that act on it while it runs: its output
// and errors go to files the test reads as they grow, and the test may signal it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct background_run {
    int pid = -1;
    std::filesystem::path out; // its standard output
    std::filesystem::path err; // its standard error
};

// Starts `program` with `input` on its standard input and the environment run_program gives a
// child (tests/common/process.h) plus `env`; its outputs go to files in `dir`.
background_run start_in_background(const std::string& program, const std::string& input,
                                   const std::vector<std::string>& env,
                                   const std::filesystem::path& dir);

// True once `file` holds `text`, false if it does not after `seconds`.
bool file_shows(const std::filesystem::path& file, const std::string& text, int seconds);

struct ending {
    bool ended; // false: still running after the time given, and then killed
    int status; // exit status, when it exited
    int signal; // the signal that ended it, or 0
};

// Waits up to `seconds` for the run to end; kills it if it has not.
ending wait_for_end(const background_run& run, int seconds);

std::string file_text(const std::filesystem::path& file);
