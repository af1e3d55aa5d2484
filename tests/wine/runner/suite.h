// What every case shares: the built files it runs, its scratch folder, how a check reports, and
// the facts of the tool and its virtual chip that the cases compare against.
#pragma once

#include "tests/common/process.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// Variables a run sets, on top of the suite's own environment (less what the run drops).
using env_settings = std::map<std::string, std::string>;

// Seconds one program may take; a normal Wine run takes well under one. A program killed for
// outliving it is reported by a line "time-out: killed after 30 s: COMMAND" and counted.
inline constexpr int time_limit = 30;

// `cmd` (found on PATH unless it has a slash) with `input` on its standard input, in `cwd`
// (empty: the suite's own). Nothing of the suite's own chip settings, library or Wine search
// paths, or fixture marker leaks into the run.
run_result run(const std::vector<std::string>& cmd, const std::string& input = {},
               const fs::path& cwd = {}, const env_settings& env = {});

// `cmd` with the file `script` as its standard input, as `tool < script` gives it; only the chip
// settings are dropped from the environment.
run_result run_from_file(const std::vector<std::string>& cmd, const fs::path& script,
                         const fs::path& cwd = {}, const env_settings& env = {});

// How many runs were killed for outliving the time limit.
int timed_out_runs();

struct wine_suite {
    fs::path native;   // the native build
    fs::path windows;  // the Windows build
    fs::path fixtures; // the Windows fixtures' build
    fs::path sessions; // the *.in session inputs
    fs::path work;     // scratch, emptied first
    fs::path package;  // the release ZIP, or empty when it is not checked

    fs::path exe;                 // lc75824-test.exe
    fs::path dll;                 // the virtual chip's inpout32.dll
    fs::path native_exe;          // the native lc75824-test
    fs::path decode_exe;          // lc75824-decode.exe
    fs::path native_decode;       // the native lc75824-decode
    fs::path no_out32;            // an inpout32.dll without Out32
    fs::path load_and_exit;       // loads a DLL by the name given and ends
    fs::path old_kernel_exe;      // the tool on a kernel that refuses the search flags
    fs::path lines_obey_bit5;     // an inpout32.dll whose control bit 5 starts set, obeyed
    fs::path lines_read_bit5_set; // the same with bits 5 to 7 always read as 1
};

// Where the tool's sources are: the README, the package's templates, the import list.
fs::path source_root();

// A check within the running case: when `ok` is false the case fails, and its output says
// "FAIL name: detail"; the case goes on with its other checks.
void check(const std::string& name, bool ok, const std::string& detail = "");

// A fresh folder `name` in the scratch folder with copies of `files`.
fs::path folder(const wine_suite& suite, const std::string& name,
                std::initializer_list<fs::path> files = {});

// The Windows name of a Unix path: Wine maps the root to drive Z:.
std::string win_path(const fs::path& path);
// The same with backslashes, as a Windows program is given it.
std::string win_name(const fs::path& path);
std::string unix_path(const fs::path& path);

// Whether the prefix is 64-bit Windows, where the tool runs under WOW64.
bool is_wow64();

// The tool's answer when it cannot open the port.
inline const std::string open_failed = "Ouverture rat\xe9.\r\n";
inline const std::string menu_end = " choix (tout en decimal) ";
// The DLL in the system folder, by the name the tool gives it (WOW64 redirects it unseen).
inline const std::string system_dll = "C:\\windows\\system32\\inpout32.dll";
inline const std::string virtual_chip_notice =
    "inpout32: virtual chip: a simulated port and LC75824, no hardware is driven";
// A folder name with a character of the ANSI code page (1252 here) and two it lacks.
inline const std::string wide_folder = "Banc \u00e9 \u03a9 \u4e2d";

// Every output of the virtual chip, by its setting, and the file a session writes it to.
struct chip_output {
    const char* setting;
    const char* file;
};
inline constexpr chip_output chip_outputs[] = {
    {"VCHIP_LOG", "access.log"},          {"VCHIP_VCD", "lines.vcd"},
    {"VCHIP_TRANSFERS", "transfers.txt"}, {"VCHIP_PANEL", "panel.svg"},
    {"VCHIP_PANEL_TEXT", "panel.txt"},
};

// The settings that turn on every output of the chip, into files in `folder`, each named by
// `name_of` (unix_path for the native tool, win_path for the Windows one).
env_settings all_chip_outputs(const fs::path& folder, std::string (*name_of)(const fs::path&));

// The writes at the data port (0x378) in an access log.
std::vector<std::string> data_writes(const fs::path& log);

// A run of the console_event fixture: the tool in `win` (with `argument`, if any) gets its
// entries from `entries` the way `kind` says (file, pipe, console) and Ctrl+C once its output
// has `bytes` and `pause` ms more have passed.
struct ctrl_c_run {
    const char* kind;
    fs::path win;
    fs::path entries;
    size_t bytes;
    int pause;
    const char* argument = nullptr;
};

// How the console_event fixture reports a tool that ended by Ctrl+C, before the time it took.
inline const std::string control_c_exit = "exit 0xc000013a after ";
// The fixture's report on the run ("exit 0xc000013a after 4 ms"); the tool's output is
// win/out.txt.
std::string ctrl_c_by_console_event(const wine_suite& suite, const ctrl_c_run& r,
                                    const env_settings& env);

// The native tool's output for the session "200": the port opened, then the end.
std::string native_opened(const wine_suite& suite);
