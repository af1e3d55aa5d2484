// Runs the programs of a case: the native tool, Wine, objdump, strace. Each run has a time limit,
// its own current folder and environment, and its standard output and error collected whole.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Variables a run sets, on top of the suite's own environment (less what the run drops).
using env_settings = std::map<std::string, std::string>;

// Seconds one program may take; a normal Wine run takes well under one.
inline constexpr int time_limit = 30;

struct run_outcome {
    int status = 0; // the exit status, or minus the signal that ended the program
    std::string out;
    std::string err;
};

// `cmd` with `input` on its standard input. Nothing of the suite's own chip settings, library
// or Wine search paths, or fixture marker leaks into the run.
run_outcome run(const std::vector<std::string>& cmd, const std::string& input = {},
                const std::filesystem::path& cwd = {}, const env_settings& env = {});

// `cmd` with the file `script` as its standard input, as `tool < script` gives it; only the chip
// settings are dropped from the environment.
run_outcome run_from_file(const std::vector<std::string>& cmd, const std::filesystem::path& script,
                          const std::filesystem::path& cwd = {}, const env_settings& env = {});

// A program talked to over pipes, one entry at a time; its standard error is the suite's.
struct dialogue {
    int pid = -1;
    int to = -1;   // its standard input
    int from = -1; // its standard output
};

dialogue start_dialogue(const std::vector<std::string>& cmd);
// Reads until what was read so far ends with `suffix`; false when the time ran out or the
// output ended first.
bool read_until(dialogue& d, std::string& seen, const std::string& suffix, int seconds);
// Whatever comes until the output ends or the time runs out.
std::string read_rest(dialogue& d, int seconds);
bool send(dialogue& d, const std::string& entry);
void close_input(dialogue& d);
// The exit status, or -1 when the program was still running after `seconds` (it is then
// killed).
int finish(dialogue& d, int seconds);

// The program found for `name` on PATH, or "" if there is none.
std::string which(const std::string& name);

// How many runs were killed for outliving the time limit.
int timed_out_runs();
