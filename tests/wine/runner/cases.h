// The cases, each a group of checks on one behaviour of the Windows build, in the order they
// run. Every case runs the exe in fresh folders of its own with only the files it needs beside
// it.
#pragma once

#include "suite.h"

// Every case, one row each in the order they run: the GoogleTest suite and name the case runs
// as (one case can be run alone with --gtest_filter, for instance Windows.Prompts) and the
// function, defined in the file the comment above its group names, that runs it. main.cpp makes
// each row a test; the declarations follow from the rows.
#define LC_WINE_CASES(CASE)                                                                        \
    /* sessions.cpp: the end-to-end sessions, Windows against native, several at a time. */        \
    CASE(Windows, Sessions, sessions)                                                              \
    /* loading.cpp: loading the port library: refusals, releasing, the folders searched. */        \
    CASE(Windows, NoDll, no_dll)                                                                   \
    CASE(Windows, ChipRefuses, chip_refuses)                                                       \
    CASE(Windows, NoOut32Released, no_out32_released)                                              \
    CASE(Windows, CurrentDirectory, current_directory)                                             \
    CASE(Windows, OldKernel, old_kernel)                                                           \
    CASE(Windows, SystemFolder, system_folder)                                                     \
    CASE(Windows, NonAsciiFolder, non_ascii_folder)                                                \
    CASE(Windows, ManifestRead, manifest_read)                                                     \
    /* load_errors.cpp: a port library that does not load: the line that says why. */              \
    CASE(Windows, LoadErrors, load_errors)                                                         \
    /* console.cpp: prompts over pipes, script encodings, Ctrl+C. */                               \
    CASE(Windows, Prompts, prompts)                                                                \
    CASE(Windows, Encodings, encodings)                                                            \
    CASE(Windows, ConsoleCtrlC, console_ctrl_c)                                                    \
    /* port.cpp: a card's base, data lines found as inputs. */                                     \
    CASE(Windows, PortBase, port_base)                                                             \
    CASE(Windows, DataLines, data_lines)                                                           \
    /* console.cpp: Ctrl+C at a prompt; the command line (--help, --version and refused */         \
    /* arguments, the port never loaded). */                                                       \
    CASE(Windows, CtrlCAtPrompt, ctrl_c_at_prompt)                                                 \
    CASE(Windows, Arguments, arguments)                                                            \
    /* chip_files.cpp: the virtual chip's files: names outside the ANSI code page, the null */     \
    /* device. */                                                                                  \
    CASE(Windows, ChipOutputsInWideFolder, chip_outputs_in_wide_folder)                            \
    CASE(Windows, ChipMessageInCodePage, chip_message_in_code_page)                                \
    CASE(Windows, ChipOutputsOnNul, chip_outputs_on_nul)                                           \
    /* console.cpp: the writes per entry. */                                                       \
    CASE(Windows, WritesPerEntry, writes_per_entry)                                                \
    /* walk.cpp: the line walk, against the native one, from pipes and the console, Ctrl+C. */     \
    CASE(Windows, Walk, walk)                                                                      \
    /* decoder.cpp: lc75824-decode.exe against the native decoder, its refusals, --expect on */    \
    /* the Windows tool's waveform. */                                                             \
    CASE(Windows, Decoder, decoder)                                                                \
    /* package.cpp: the release ZIP's files (no Wine needed), checked once, in the run given */    \
    /* --package. */                                                                               \
    CASE(Release, Package, package)

#define LC_DECLARE_WINE_CASE(suite_name, test_name, function) void function(wine_suite& suite);
LC_WINE_CASES(LC_DECLARE_WINE_CASE)
#undef LC_DECLARE_WINE_CASE

// Sets the version Wine reports to every program started afterwards, and checks it; returns
// what `ver` showed.
std::string set_windows_version(const std::string& version);
