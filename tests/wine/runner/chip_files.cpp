// The virtual chip's files on Windows: names outside the ANSI code page reach the files whole,
// its messages are in the code page, and the null device is written in place.
#include "cases.h"
#include "load_errors.h"
#include "text.h"

#include <algorithm>

namespace {

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder (`path` inside the scratch folder) with the tool and the virtual chip.
fs::path tool_folder(const wine_suite& suite, const fs::path& path) {
    fs::create_directories(path);
    fs::copy_file(suite.exe, path / suite.exe.filename());
    fs::copy_file(suite.dll, path / suite.dll.filename());
    return path;
}

} // namespace

// Settings naming files in a folder outside the ANSI code page reach the files whole, and the
// outputs are byte for byte the native build's (binary files, LF line ends).
void chip_outputs_in_wide_folder(wine_suite& suite) {
    std::string session = read_file(suite.sessions / "zone3_segment.in");
    fs::path nat = suite.work / "wide-native" / wide_folder;
    fs::create_directories(nat);
    fs::path win = tool_folder(suite, suite.work / "wide-windows" / wide_folder);
    run_result n = run({suite.native_exe.string()}, session, {}, all_chip_outputs(nat, unix_path));
    run_result w = run({"wine", tool_in(win)}, session, {}, all_chip_outputs(win, win_path));
    std::vector<std::string> problems;
    if (n.status != 0 || w.status != 0)
        problems.push_back("exit status " + std::to_string(w.status) + ", native " +
                           std::to_string(n.status));
    if (n.err != virtual_chip_notice + "\n" || w.err != virtual_chip_notice + "\r\n")
        problems.push_back("stderr " + shown(w.err) + ", native " + shown(n.err));
    for (const auto& o : chip_outputs) {
        auto got = read_or_none(win / o.file);
        auto want = read_or_none(nat / o.file);
        if (!want || got != want)
            problems.push_back(std::string(o.setting) + " (" + o.file + ") " +
                               (!got || !want ? "missing" : first_difference(*got, *want)));
    }
    std::string detail;
    for (const auto& p : problems)
        detail += (detail.empty() ? "" : "; ") + p;
    check("chip outputs in a folder named outside the ANSI code page equal the native ones",
          problems.empty(), detail);
}

// A message naming such a file is in the code page (no console here: the ANSI one), each
// missing character as '?', nothing cut; the load is refused as on Linux.
void chip_message_in_code_page(wine_suite& suite) {
    fs::path tool = tool_folder(suite, suite.work / "wide-message");
    std::string target = win_path(suite.work / wide_folder / "missing" / "w.vcd");
    run_result o = run({"wine", tool_in(tool)}, "200\n", {}, {{"VCHIP_VCD", target}});
    std::string want =
        to_cp1252(virtual_chip_notice + "\r\n" + "inpout32: cannot open " + target +
                  " (VCHIP_VCD): No such file or directory\r\n" + refused_line(tool));
    check("a message naming a file outside the ANSI code page is shown in it, not cut",
          o.status == 255 && o.out == open_failed && o.err == want,
          "exit status " + std::to_string(o.status) + ", stderr " + shown(o.err) + ", wanted " +
              shown(want));
}

// NUL, the Windows null device, is written in place: never renamed over (which failed and
// refused the load), nothing made beside it in the current folder.
void chip_outputs_on_nul(wine_suite& suite) {
    fs::path tool = tool_folder(suite, suite.work / "chip-nul");
    std::vector<std::string> before = names_in(tool);
    env_settings env;
    for (const auto& o : chip_outputs)
        env[o.setting] = "NUL";
    run_result o = run({"wine", tool_in(tool)}, "5\n1\n255\n200\n", tool, env);
    std::vector<std::string> after = names_in(tool);
    std::string listed;
    for (const auto& name : after)
        listed += (listed.empty() ? "" : ", ") + name;
    check("every chip output on NUL: the session runs, nothing else is made",
          o.status == 0 && o.err == virtual_chip_notice + "\r\n" && after == before,
          "exit status " + std::to_string(o.status) + ", stderr " + shown(o.err) + ", folder [" +
              listed + "]");
}
