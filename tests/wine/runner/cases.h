// The cases, each a group of checks on one behaviour of the Windows build, in the order they
// run (each a test of main.cpp's). Every case runs the exe in fresh folders of its own with only
// the files it needs beside it.
#pragma once

#include "suite.h"

// Sets the version Wine reports to every program started afterwards, and checks it; returns
// what `ver` showed.
std::string set_windows_version(const std::string& version);

// The end-to-end sessions, Windows against native, several at a time.
void sessions(wine_suite& suite);

// Loading the port library: refusals, releasing, the folders searched.
void no_dll(wine_suite& suite);
void chip_refuses(wine_suite& suite);
void no_out32_released(wine_suite& suite);
void current_directory(wine_suite& suite);
void old_kernel(wine_suite& suite);
void system_folder(wine_suite& suite);
void non_ascii_folder(wine_suite& suite);
void manifest_read(wine_suite& suite);
// A port library that does not load: the line that says why, for each reason.
void load_errors(wine_suite& suite);

// The console: prompts over pipes, script encodings, Ctrl+C, writes per entry, arguments.
void prompts(wine_suite& suite);
void encodings(wine_suite& suite);
void console_ctrl_c(wine_suite& suite);
void ctrl_c_at_prompt(wine_suite& suite);
// The command line: --help, --version and refused arguments, the port never loaded.
void arguments(wine_suite& suite);
void writes_per_entry(wine_suite& suite);

// The port: a card's base, data lines found as inputs.
void port_base(wine_suite& suite);
void data_lines(wine_suite& suite);

// The virtual chip's files: names outside the ANSI code page, the null device.
void chip_outputs_in_wide_folder(wine_suite& suite);
void chip_message_in_code_page(wine_suite& suite);
void chip_outputs_on_nul(wine_suite& suite);

// The release ZIP's files (no Wine needed).
void package(wine_suite& suite);
