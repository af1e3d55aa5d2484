// The cases, each a group of checks on one behaviour of the Windows build, in the order they
// run. Every case runs the exe in fresh folders of its own with only the files it needs beside
// it.
#pragma once

#include "suite.h"

namespace wine_tests {

// Sets the version Wine reports to every program started afterwards, and checks it; returns
// what `ver` showed.
std::string set_windows_version(Suite& suite, const std::string& version);

// The end-to-end sessions, Windows against native, several at a time.
void sessions(Suite& suite);

// Loading the port library: refusals, releasing, the folders searched.
void no_dll(Suite& suite);
void chip_refuses(Suite& suite);
void no_out32_released(Suite& suite);
void current_directory(Suite& suite);
void old_kernel(Suite& suite);
void system_folder(Suite& suite);
void non_ascii_folder(Suite& suite);
void manifest_read(Suite& suite);

// The console: prompts over pipes, script encodings, Ctrl+C, writes per entry.
void prompts(Suite& suite);
void encodings(Suite& suite);
void console_ctrl_c(Suite& suite);
void writes_per_entry(Suite& suite);

// The virtual chip's files: names outside the ANSI code page, the null device.
void chip_outputs_in_wide_folder(Suite& suite);
void chip_message_in_code_page(Suite& suite);
void chip_outputs_on_nul(Suite& suite);

// The release ZIP's files (no Wine needed).
void package(Suite& suite);

} // namespace wine_tests
