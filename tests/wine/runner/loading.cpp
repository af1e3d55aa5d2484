// Loading the port library on Windows: a refused DLL is released, the tool takes inpout32.dll
// only from its own folder or the system folder, never from the current folder or PATH, on a
// kernel with the search flags and on one that refuses them.
#include "cases.h"
#include "load_errors.h"
#include "text.h"

#include <regex>
#include <set>
#include <stdexcept>

namespace {

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

std::string shown_status(int status) {
    return "exit status " + std::to_string(status);
}

std::string marker_of(const fs::path& file) {
    return read_or_none(file).value_or("(no marker)");
}

// The tool in `folder` must fail to open the port: 255 and the message alone.
void refused(const std::string& name, const fs::path& folder, const fs::path& cwd = {},
             const env_settings& env = {}) {
    run_result o = run({"wine", tool_in(folder)}, "200\n", cwd, env);
    check(name, o.status == 255 && o.out == open_failed,
          shown_status(o.status) + ", output " + shown_head(o.out, 80));
}

// One LoadLibraryEx call of the kernel stand-in: kind (A or W), flags in hex, file, outcome.
struct load_call {
    std::string kind;
    std::string flags;
    std::string file;
    std::string outcome;
};

std::string shown_loads(const std::vector<load_call>& loads) {
    std::string s = "[";
    for (const auto& l : loads)
        s += (s.size() > 1 ? ", " : "") +
             ("(" + l.kind + " " + l.flags + " " + l.file + " " + l.outcome + ")");
    return s + "]";
}

// Load calls compared with the file names as Windows compares them, without regard to case.
bool calls_match(const std::vector<load_call>& got, const std::vector<load_call>& want) {
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].kind != want[i].kind || got[i].flags != want[i].flags ||
            ascii_lower(got[i].file) != ascii_lower(want[i].file) ||
            got[i].outcome != want[i].outcome)
            return false;
    return true;
}

struct old_kernel_result {
    run_result outcome;
    std::vector<load_call> loads;
};

// Runs the tool built on a kernel that refuses the search flags (XP, Vista, 7 without the
// update) from `folder`, for the session "200", with the kernel's LoadLibraryEx calls.
old_kernel_result old_kernel_run(const fs::path& folder, const fs::path& cwd = {},
                                 env_settings env = {}) {
    fs::path calls = folder / "loads.txt";
    env["LC_FIXTURE_CALLS"] = win_path(calls);
    old_kernel_result r{run({"wine", tool_in(folder)}, "200\n", cwd, env), {}};
    for (const auto& line : lines_of(read_or_none(calls).value_or(""))) {
        size_t first = line.find(' ');
        size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        size_t last = line.rfind(' ');
        if (second == std::string::npos || last <= second) {
            r.loads.push_back({"(unreadable)", "", line, ""});
            continue;
        }
        r.loads.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                           line.substr(second + 1, last - second - 1), line.substr(last + 1)});
    }
    return r;
}

const load_call flags_refused = {"W", "a00", "inpout32.dll", "refused"};

} // namespace

void no_dll(wine_suite& suite) {
    refused("no DLL", folder(suite, "no-dll", {suite.exe}));
}

// DllMain refuses the load when a setting is wrong, as the POSIX library does; the tool then
// says the system's reason.
void chip_refuses(wine_suite& suite) {
    struct refusal_case {
        const char* label;
        const char* setting;
        bool names_a_file; // a log in a missing folder, else the value as given
        const char* value;
    };
    const refusal_case cases[] = {
        {"log in a missing folder", "VCHIP_LOG", true, "no/log"},
        {"waveform step not a number", "VCHIP_VCD_STEP", false, "fast"},
    };
    for (const auto& c : cases) {
        fs::path nat = folder(suite, std::string("refuse-native-") + c.setting);
        fs::path win =
            folder(suite, std::string("refuse-windows-") + c.setting, {suite.exe, suite.dll});
        std::string nat_value = c.names_a_file ? unix_path(nat / c.value) : c.value;
        std::string win_value = c.names_a_file ? win_path(win / c.value) : c.value;
        run_result n = run({suite.native_exe.string()}, "200\n", {}, {{c.setting, nat_value}});
        run_result w = run({"wine", tool_in(win)}, "200\n", {}, {{c.setting, win_value}});
        // The chip's lines as on Linux, then the tool's line with the system's reason.
        std::string want =
            replace_all(n.err, nat.string(), win_path(win)) + crlf_to_lf(refused_line(win));
        check(std::string("virtual chip refuses: ") + c.label,
              n.status == 255 && w.status == 255 && w.out == open_failed && !n.err.empty() &&
                  crlf_to_lf(w.err) == want,
              shown_status(w.status) + ", native " + std::to_string(n.status) + "; stderr " +
                  shown(w.err) + ", native " + shown(n.err));
    }
}

void no_out32_released(wine_suite& suite) {
    fs::path d = folder(suite, "no-out32", {suite.exe, suite.no_out32});
    fs::path marker = d / "marker";
    refused("DLL without Out32", d, {}, {{"LC_FIXTURE_MARKER", win_path(marker)}});
    std::string got = marker_of(marker);
    check("DLL without Out32 released by FreeLibrary", got == "attach\ndetach by FreeLibrary\n",
          shown(got));
    // The fixture does tell the two apart: one left loaded sees the process end.
    fs::path exit_marker = d / "marker-exit";
    run_result o = run({"wine", suite.load_and_exit.string(), win_path(d / "inpout32.dll")}, {}, {},
                       {{"LC_FIXTURE_MARKER", win_path(exit_marker)}});
    got = marker_of(exit_marker);
    check("fixture left loaded sees the process end",
          o.status == 0 && got == "attach\ndetach at process exit\n",
          shown_status(o.status) + ", marker " + shown(got));
}

void current_directory(wine_suite& suite) {
    fs::path tool = folder(suite, "cwd-tool", {suite.exe});
    fs::path planted = folder(suite, "cwd-planted", {suite.dll});
    fs::path log = planted / "access.log";
    const env_settings env = {{"VCHIP_LOG", win_path(log)}};
    env_settings on_path = env;
    on_path["WINEPATH"] = win_path(planted);
    // The plain search would take the DLL from the current directory or PATH...
    run_result o = run({"wine", suite.load_and_exit.string(), "inpout32.dll"}, {}, planted, env);
    check("plain LoadLibraryA takes a DLL from the current directory", o.status == 0,
          shown_status(o.status));
    o = run({"wine", suite.load_and_exit.string(), "inpout32.dll"}, {}, suite.work, on_path);
    check("plain LoadLibraryA takes a DLL from PATH", o.status == 0, shown_status(o.status));
    fs::remove(log);
    // ...the tool does not, nor from a folder on PATH.
    refused("DLL only in the current directory", tool, planted, env);
    refused("DLL only on PATH", tool, suite.work, on_path);
    check("planted DLL never loaded", !fs::exists(log), "its access log was opened");
}

// Where the search flags are refused, the tool loads <its folder>\inpout32.dll, else <system
// folder>\inpout32.dll, each by its full path, and nothing from the current folder or PATH: the
// kernel's own search, which would look there, is never asked.
void old_kernel(wine_suite& suite) {
    std::string opened = native_opened(suite);
    // A DLL that must never be taken: found, it would open and log to its own folder.
    fs::path planted = folder(suite, "old-kernel-planted", {suite.dll});
    const env_settings planted_env = {{"VCHIP_LOG", win_path(planted / "access.log")}};

    struct beside_case {
        const char* label;
        const char* folder;
    };
    const beside_case beside[] = {
        {"beside the exe", "old-kernel-beside"},
        {"beside the exe, in a folder named outside the ANSI code page",
         "old-kernel Banc \u03a9 \u4e2d"},
    };
    for (const auto& b : beside) {
        fs::path tool = folder(suite, b.folder, {suite.old_kernel_exe, suite.dll});
        // The DLL without Out32 in the current folder and on PATH: taken, it is refused.
        fs::path decoy = folder(suite, std::string(b.folder) + " decoy", {suite.no_out32});
        old_kernel_result r = old_kernel_run(tool, decoy, {{"WINEPATH", win_path(decoy)}});
        std::vector<load_call> want = {flags_refused,
                                       {"W", "8", win_name(tool / "inpout32.dll"), "loaded"}};
        check(std::string("old kernel: DLL ") + b.label,
              r.outcome.status == 0 && crlf_to_lf(r.outcome.out) == opened &&
                  calls_match(r.loads, want),
              shown_status(r.outcome.status) + ", output " + shown_head(r.outcome.out, 60) +
                  ", loads " + shown_loads(r.loads));
    }

    env_settings on_path = planted_env;
    on_path["WINEPATH"] = win_path(planted);
    struct elsewhere_case {
        const char* label;
        const char* folder;
        fs::path cwd;
        const env_settings& env;
    };
    const elsewhere_case elsewhere[] = {
        {"only in the current folder, refused", "old-kernel-only-in-the-current-folder", planted,
         planted_env},
        {"only on PATH, refused", "old-kernel-only-on-PATH", suite.work, on_path},
    };
    for (const auto& e : elsewhere) {
        fs::path tool = folder(suite, e.folder, {suite.old_kernel_exe});
        old_kernel_result r = old_kernel_run(tool, e.cwd, e.env);
        std::vector<load_call> want = {flags_refused, {"W", "8", system_dll, "failed"}};
        check(std::string("old kernel: DLL ") + e.label,
              r.outcome.status == 255 && r.outcome.out == open_failed && calls_match(r.loads, want),
              shown_status(r.outcome.status) + ", output " + shown_head(r.outcome.out, 60) +
                  ", loads " + shown_loads(r.loads));
    }
    check("old kernel: planted DLL never loaded", !fs::exists(planted / "access.log"),
          "its access log was opened");
}

// A DLL only in the system folder is found, with the search flags and without. The prefix is
// shared by the cases, so the DLL is there only for this one. On 64-bit Windows the tool's
// system32 is SysWOW64; the 64-bit system32 then holds a DLL that would be refused, to show it
// is not the one looked in.
void system_folder(wine_suite& suite) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr)
        throw std::runtime_error("WINEPREFIX is not set: the system folder is not known");
    fs::path windows = fs::path(prefix) / "drive_c/windows";
    std::vector<std::pair<fs::path, fs::path>> placed = {
        {windows / "system32/inpout32.dll", suite.dll}};
    if (is_wow64())
        placed = {{windows / "syswow64/inpout32.dll", suite.dll},
                  {windows / "system32/inpout32.dll", suite.no_out32}};
    fs::path decoy = folder(suite, "system-folder-decoy", {suite.no_out32});
    std::string opened = native_opened(suite);
    for (const auto& [place, dll] : placed)
        fs::copy_file(dll, place, fs::copy_options::overwrite_existing);
    try {
        fs::path tool = folder(suite, "system-folder", {suite.exe});
        run_result o = run({"wine", tool_in(tool)}, "200\n", decoy);
        check("DLL only in the system folder", o.status == 0 && crlf_to_lf(o.out) == opened,
              shown_status(o.status) + ", output " + shown_head(o.out, 60));
        tool = folder(suite, "old-kernel-system-folder", {suite.old_kernel_exe});
        old_kernel_result r = old_kernel_run(tool, decoy);
        std::vector<load_call> want = {{"W", "a00", "inpout32.dll", "refused"},
                                       {"W", "8", system_dll, "loaded"}};
        check("old kernel: DLL only in the system folder",
              r.outcome.status == 0 && crlf_to_lf(r.outcome.out) == opened &&
                  calls_match(r.loads, want),
              shown_status(r.outcome.status) + ", output " + shown_head(r.outcome.out, 60) +
                  ", loads " + shown_loads(r.loads));
    } catch (...) {
        for (const auto& [place, dll] : placed)
            fs::remove(place);
        throw;
    }
    for (const auto& [place, dll] : placed)
        fs::remove(place);
}

// The tool in a folder whose name the ANSI code page cannot hold finds its DLL.
void non_ascii_folder(wine_suite& suite) {
    fs::path tool = folder(suite, "loading Banc \u03a9 \u4e2d", {suite.exe, suite.dll});
    std::string opened = native_opened(suite);
    run_result o = run({"wine", tool_in(tool)}, "200\n");
    check("DLL beside the exe in a folder named outside the ANSI code page",
          o.status == 0 && crlf_to_lf(o.out) == opened,
          shown_status(o.status) + ", output " + shown_head(o.out, 60));
}

// Wine's reader of activation contexts, which parses a manifest as Windows does, takes each
// exe's own (the tool's, the decoder's) without a complaint (a malformed one is reported there,
// and refused by Windows with "the application configuration is incorrect").
void manifest_read(wine_suite& suite) {
    const struct {
        fs::path exe;
        std::string argument; // a run that ends at once
        std::string input;
    } programs[] = {{suite.exe, "", "200\n"}, {suite.decode_exe, "--version", ""}};
    for (const auto& program : programs) {
        std::string name = program.exe.stem().string();
        fs::path dir = folder(suite, "manifest-" + name, {program.exe});
        std::vector<std::string> cmd = {"wine", (dir / program.exe.filename()).string()};
        if (!program.argument.empty())
            cmd.push_back(program.argument);
        run_result o = run(cmd, program.input, {}, {{"WINEDEBUG", "-all,+actctx"}});
        std::vector<std::string> lines = lines_of(o.err);
        auto thread_of = [](const std::string& line) { return line.substr(0, line.find(':')); };
        // The lines of the program's own thread, found by the one that looks up its manifest.
        std::set<std::string> threads;
        for (const auto& line : lines)
            if (line.find("get_manifest_in_module") != std::string::npos &&
                line.find(name + ".exe") != std::string::npos)
                threads.insert(thread_of(line));
        static const std::regex complaint("[0-9a-f]+:(err|warn|fixme):.*");
        std::vector<std::string> complaints;
        bool parsed = false;
        for (const auto& line : lines) {
            if (!threads.contains(thread_of(line)))
                continue;
            if (std::regex_match(line, complaint))
                complaints.push_back(line);
            parsed = parsed || line.find("parse_assembly_identity_elem name=L\"" + name + "\"") !=
                                   std::string::npos;
        }
        std::string first;
        for (size_t i = 0; i < std::min<size_t>(3, complaints.size()); ++i)
            first += (first.empty() ? "" : " | ") + complaints[i];
        check(name + ".exe's manifest read by Wine's activation context parser without a complaint",
              !threads.empty() && parsed && complaints.empty(),
              std::string("manifest looked up: ") + (threads.empty() ? "False" : "True") +
                  ", parsed: " + (parsed ? "True" : "False") + ", [" + first + "]");
    }
}
