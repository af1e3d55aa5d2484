// The tool at the console and over pipes: prompts before entries, scripts saved by Windows
// editors, Ctrl+C, and one write of standard output per entry.
#include "cases.h"
#include "text.h"

#include <cstdio>
#include <regex>

namespace {

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

// How the tool's output may end after Ctrl+C: with a transfer's last line change (CE low), or
// with a prompt that was already on its way out when the event came.
const std::string ends_after_ctrl_c[] = {"0 ", "1 ", menu_end, "(0..7)\r\n ", "(0..255) \r\n "};

} // namespace

// Entries typed at the console need a working console, which Wine gives a program started on a
// terminal: `script` (util-linux, in every Debian) starts it on one of its own.
std::string ctrl_c_by_console_event(const wine_suite& suite, const ctrl_c_run& r,
                                    const env_settings& env) {
    fs::path report = r.win / "report.txt";
    fs::remove(report);
    std::vector<std::string> cmd = {"wine",
                                    (suite.fixtures / "bin" / "console_event.exe").string(),
                                    "c",
                                    win_path(r.win / "lc75824-test.exe"),
                                    r.kind,
                                    win_path(r.entries),
                                    win_path(r.win / "out.txt"),
                                    win_path(report),
                                    std::to_string(r.bytes),
                                    std::to_string(r.pause)};
    if (r.argument != nullptr)
        cmd.push_back(r.argument);
    if (std::string(r.kind) == "console") {
        std::string line;
        for (const auto& word : cmd)
            line += (line.empty() ? "'" : " '") + word + "'";
        cmd = {"script", "-qec", line, "/dev/null"};
    }
    run_result o = run(cmd, {}, {}, env);
    std::optional<std::string> said = read_or_none(report);
    return said ? trimmed(*said)
                : "no report; status " + std::to_string(o.status) + ", " + shown_tail(o.out, 200) +
                      " " + shown_tail(o.err, 200);
}

// Each entry is written only once its prompt has arrived, so a prompt held back in a buffer
// until after the read would stall the dialogue.
void prompts(wine_suite& suite) {
    struct prompt_step {
        std::string prompt;
        std::string entry;
    };
    const prompt_step steps[] = {
        {menu_end, "4\n"},
        {" Led Zone? (0..3)\r\n ", "3\n"},
        {menu_end, "5\n"},
        {" Led52 octets (0..7)\r\n ", "1\n"},
        {" Led52 valeur (0..255) \r\n ", "255\n"},
        {menu_end, "3\n"},
        {" Nombre de ports? (0..12)\r\n ", "12\n"},
        {"Valeur", "5\n"},
        {"Valeur", "200\n"},
        {menu_end, "200\n"},
    };
    fs::path d = folder(suite, "prompts", {suite.exe, suite.dll});
    session tool = start_command({"wine", tool_in(d)}, {.dropped = {}});
    std::string problem;
    for (const auto& step : steps) {
        if (!wait_for(tool, step.prompt, time_limit)) {
            problem = "no " + shown(step.prompt) + " before the entry " + shown(step.entry) +
                      "; last " + shown_tail(tool.seen, 60);
            break;
        }
        send(tool, step.entry);
    }
    int status = finish(tool, time_limit);
    if (problem.empty() && status != 0)
        problem = "exit status " + std::to_string(status);
    if (problem.empty()) {
        std::string entries;
        for (const auto& step : steps)
            entries += step.entry;
        std::string native = run({suite.native_exe.string()}, entries).out;
        if (crlf_to_lf(tool.seen) != native)
            problem = first_difference(crlf_to_lf(tool.seen), native);
    }
    check("every prompt arrives before its entry is awaited", problem.empty(), problem);
}

void encodings(wine_suite& suite) {
    // A session saved as UTF-8 with a byte order mark runs as the plain one does.
    std::string data = read_file(suite.sessions / "zone3_segment.in");
    run_result n = run({suite.native_exe.string()}, data);
    fs::path win = folder(suite, "encoding-bom", {suite.exe, suite.dll});
    fs::path script = win / "s.txt";
    write_file(script, "\xef\xbb\xbf" + replace_all(data, "\n", "\r\n"));
    for (const char* how : {"file", "pipe"}) {
        env_settings env = {{"VCHIP_LOG", win_path(win / (std::string(how) + ".log"))}};
        std::vector<std::string> cmd = {"wine", tool_in(win)};
        run_result w = std::string(how) == "file" ? run_from_file(cmd, script, {}, env)
                                                  : run(cmd, read_file(script), {}, env);
        check(std::string("a UTF-8 script with a byte order mark runs as without it (") + how + ")",
              w.status == n.status && n.status == 0 && crlf_to_lf(w.out) == n.out &&
                  w.err == virtual_chip_notice + "\r\n",
              "status " + std::to_string(w.status) + ", stderr " + shown(w.err) + ", " +
                  first_difference(crlf_to_lf(w.out), n.out));
    }
    // PowerShell 5's ">" writes UTF-16 LE: refused before the port is touched.
    script = win / "u.txt";
    write_file(script, to_utf16_with_mark("5\r\n1\r\n255\r\n200\r\n"));
    fs::path log = win / "utf16.log";
    run_result w =
        run_from_file({"wine", tool_in(win)}, script, {}, {{"VCHIP_LOG", win_path(log)}});
    check("a UTF-16 script is refused with a message, nothing sent",
          w.status == 1 && w.out.empty() &&
              w.err.find("UTF-16 (little-endian") != std::string::npos &&
              w.err.find("save the script as ANSI or UTF-8") != std::string::npos &&
              data_writes(log).empty(),
          "status " + std::to_string(w.status) + ", stdout " + shown_head(w.out, 60) + ", stderr " +
              shown(w.err));
}

// Ctrl+C in the middle of a long script: the transfer under way is finished, the port library
// released (its files complete), then STATUS_CONTROL_C_EXIT. The event is generated for real at
// a console of the fixture's own. Wine 8 refuses to generate CTRL_BREAK_EVENT (error 6) and has
// no window to close, so Ctrl+Break and closing the window, which take the same way through the
// tool's handler, are not run here.
void console_ctrl_c(wine_suite& suite) {
    fs::path win = folder(suite, "ctrl-c", {suite.exe, suite.dll});
    const int commands = 5000;
    std::string script;
    for (int i = 0; i < commands; ++i)
        script += "5\r\n1\r\n255\r\n";
    write_file(win / "in.txt", script);
    fs::path transfers = win / "transfers.txt";
    std::string said = ctrl_c_by_console_event(suite, {"file", win, win / "in.txt", 100000, 0},
                                               {{"VCHIP_TRANSFERS", win_path(transfers)}});
    std::vector<std::string> log = lines_of(crlf_to_lf(read_or_none(transfers).value_or("")));
    std::string summary = log.empty() ? "" : log.back();
    int seen = 0;
    int latched = 0;
    for (const auto& line : log) {
        if (!line.starts_with("transfer "))
            continue;
        ++seen;
        if (line.ends_with(": latched"))
            ++latched;
    }
    std::string text = read_or_none(win / "out.txt").value_or("");
    check("Ctrl+C ends with STATUS_CONTROL_C_EXIT", said.starts_with(control_c_exit),
          "fixture said " + shown(said));
    bool ends_well = false;
    for (const auto& end : ends_after_ctrl_c)
        ends_well = ends_well || text.ends_with(end);
    check("Ctrl+C stops the script early, after whole transfers, library released",
          summary.starts_with("end after ") && summary.find("CE still high") == std::string::npos &&
              1 < seen && seen < commands + 1 && latched == seen && ends_well,
          std::to_string(seen) + " transfers, " + std::to_string(latched) + " latched, summary '" +
              summary + "', output ends " + shown_tail(text, 20));
}

// Each entry read costs the tool one write of its standard output, as on Linux: the text since
// the last entry goes out in one piece. Counted with strace around Wine: the writes of the tool's
// standard output are those of the process and descriptor that wrote its first bytes (the
// start-up transfer's echo).
void writes_per_entry(wine_suite& suite) {
    if (which("strace").empty()) {
        check("one write per entry (strace missing: bash tools/setup.sh)", false);
        return;
    }
    fs::path win = folder(suite, "writes", {suite.exe, suite.dll});
    static const std::regex call("(\\d+) +write\\((\\d+), \"([^\"]*)\".*");
    for (const char* session : {"fixed_ports", "zone3_segment"}) {
        std::string script = read_file(suite.sessions / (std::string(session) + ".in"));
        size_t entries = words_of(script).size();
        fs::path trace = win / (std::string(session) + ".strace");
        run_result o =
            run({"strace", "-f", "-qq", "-s", "16", "-e", "trace=write", "-e", "signal=none", "-o",
                 trace.string(), "wine", win_path(win / "lc75824-test.exe")},
                script);
        std::vector<std::pair<std::string, std::string>> writers; // (process, descriptor)
        std::optional<std::pair<std::string, std::string>> first;
        for (const auto& line : lines_of(read_or_none(trace).value_or(""))) {
            std::smatch m;
            if (!std::regex_match(line, m, call))
                continue;
            writers.emplace_back(m[1].str(), m[2].str());
            if (!first && m[3].str().starts_with("0 0 "))
                first = writers.back();
        }
        size_t writes = 0;
        for (const auto& w : writers)
            if (first && w == *first)
                ++writes;
        check(std::string(session) + ": one console write per entry",
              o.status == 0 && writes == entries,
              "status " + std::to_string(o.status) + ", " + std::to_string(writes) +
                  " writes for " + std::to_string(entries) + " entries");
    }
}

// Ctrl+C while the tool waits at a prompt for an entry that does not come: from a pipe whose
// writer keeps it open (a bench script feeding the tool), and from the console itself, the
// entries typed as key events. Neither read ends by itself, nor, under Wine, does the console's
// by Ctrl+C: the tool must still end, with STATUS_CONTROL_C_EXIT, its port library released.
// The output and every file of the virtual chip are then those of the native tool given the same
// entries and the end of its input at that prompt.
void ctrl_c_at_prompt(wine_suite& suite) {
    const std::string entries = "5\n1\n255\n4\n"; // a segment byte sent, then the zone asked
    fs::path nat = folder(suite, "ctrl-c-prompt-native");
    run_result n = run({suite.native_exe.string()}, entries, {}, all_chip_outputs(nat, unix_path));
    std::string want = replace_all(n.out, "\n", "\r\n");
    for (const char* kind : {"pipe", "console"}) {
        fs::path win = folder(suite, std::string("ctrl-c-prompt-") + kind, {suite.exe, suite.dll});
        write_file(win / "entries.txt", replace_all(entries, "\n", "\r\n"));
        // A moment at the prompt first, so that the tool is well inside its read.
        std::string said =
            ctrl_c_by_console_event(suite, {kind, win, win / "entries.txt", want.size(), 300},
                                    all_chip_outputs(win, win_path));
        std::string text = read_or_none(win / "out.txt").value_or("");
        std::string problems;
        auto problem = [&](const std::string& p) {
            problems += (problems.empty() ? "" : "; ") + p;
        };
        if (n.status != 0 || !n.out.ends_with(" Led Zone? (0..3)\n "))
            problem("native run: status " + std::to_string(n.status) + ", output ends " +
                    shown_tail(n.out, 30));
        if (!said.starts_with(control_c_exit))
            problem("fixture said " + shown(said));
        if (text != want)
            problem("stdout: " + first_difference(text, want));
        for (const auto& out : chip_outputs) {
            auto got = read_or_none(win / out.file);
            auto native = read_or_none(nat / out.file);
            if (!got || !native || crlf_to_lf(*got) != crlf_to_lf(*native))
                problem(std::string(out.setting) + " output differs (" + out.file + ")");
        }
        check(std::string("Ctrl+C at a prompt ends the tool, library released (") + kind + ")",
              problems.empty(), problems);
        if (said.starts_with(control_c_exit))
            std::printf("   Ctrl+C at a prompt (%s): ended %s\n", kind,
                        said.substr(control_c_exit.size()).c_str());
    }
}

// The command line under Windows: each question answered and each other argument refused as
// the native tool does, in the same bytes once CR LF is LF, with the same status, and the port
// library never loaded (the virtual chip says nothing and opens no access log).
void arguments(wine_suite& suite) {
    struct argument_case {
        std::vector<std::string> arguments;
        int status;
    };
    const argument_case cases[] = {
        {{"--help"}, 0}, {{"-h"}, 0},          {{"--version"}, 0},   {{"--verbose"}, 2},
        {{"/?"}, 2},     {{"--help", "x"}, 2}, {{"--walk", "x"}, 2},
    };
    fs::path win = folder(suite, "arguments", {suite.exe, suite.dll});
    fs::path log = win / "access.log";
    for (const argument_case& c : cases) {
        std::vector<std::string> native = {suite.native_exe.string()};
        std::vector<std::string> windows = {"wine", (win / "lc75824-test.exe").string()};
        std::string shown_arguments;
        for (const auto& a : c.arguments) {
            native.push_back(a);
            windows.push_back(a);
            shown_arguments += " " + a;
        }
        fs::remove(log);
        run_result n = run(native, "200\n");
        run_result w = run(windows, "200\r\n", {}, {{"VCHIP_LOG", win_path(log)}});
        std::string problems;
        auto problem = [&](const std::string& p) {
            problems += (problems.empty() ? "" : "; ") + p;
        };
        if (n.status != c.status || w.status != c.status)
            problem("status " + std::to_string(w.status) + ", native " + std::to_string(n.status));
        if (crlf_to_lf(w.out) != n.out || count(w.out, "\n") != count(w.out, "\r\n"))
            problem("stdout: " + first_difference(crlf_to_lf(w.out), n.out));
        if (crlf_to_lf(w.err) != n.err)
            problem("stderr: " + first_difference(crlf_to_lf(w.err), n.err));
        if (fs::exists(log))
            problem("the port library was loaded");
        check("arguments" + shown_arguments + ": answered before the port is loaded",
              problems.empty(), problems);
    }
}
