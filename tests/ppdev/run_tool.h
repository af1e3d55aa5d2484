// Runs a program as a user would: its standard input fed from a string and closed, both
// outputs collected.
#pragma once

#include <string>
#include <vector>

struct tool_run {
    std::string out;
    std::string err;
    int status; // exit status as the shell shows it (0..255), or -1 when killed by a signal
};

// `command` is the program's path and its arguments. `env` entries ("NAME=value") are added to a
// copy of this process's environment from which the loader's and the fakes' settings (LD_PRELOAD,
// LD_LIBRARY_PATH, FAKE_PPDEV_*, LC75824_PARPORT, VCHIP_LOG) have been removed. With LD_PRELOAD
// among them, the AddressSanitizer runtime is told not to insist on coming first.
tool_run run_tool(const std::vector<std::string>& command, const std::string& input,
                  const std::vector<std::string>& env);
