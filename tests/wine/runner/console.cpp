// The tool at the console and over pipes: prompts before entries, scripts saved by Windows
// editors, Ctrl+C, and one write of standard output per entry.
#include "cases.h"
#include "text.h"

#include <regex>

namespace {

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

// How the tool's output may end after Ctrl+C: with a transfer's last line change (CE low), or
// with a prompt that was already on its way out when the event came.
const std::string ends_after_ctrl_c[] = {"0 ", "1 ", menu_end, "(0..7)\r\n ", "(0..255) \r\n "};

} // namespace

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
    check(suite, "every prompt arrives before its entry is awaited", problem.empty(), problem);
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
        check(suite,
              std::string("a UTF-8 script with a byte order mark runs as without it (") + how + ")",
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
    check(suite, "a UTF-16 script is refused with a message, nothing sent",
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
    run_result o = run({"wine", (suite.fixtures / "bin" / "console_event.exe").string(), "c",
                        win_path(win / "lc75824-test.exe"), win_path(win / "in.txt"),
                        win_path(win / "out.txt"), "100000"},
                       {}, {}, {{"VCHIP_TRANSFERS", win_path(transfers)}});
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
    check(suite, "Ctrl+C ends with STATUS_CONTROL_C_EXIT", trimmed(o.out) == "exit 0xc000013a",
          "fixture said " + shown(o.out) + " " + shown(o.err));
    bool ends_well = false;
    for (const auto& end : ends_after_ctrl_c)
        ends_well = ends_well || text.ends_with(end);
    check(suite, "Ctrl+C stops the script early, after whole transfers, library released",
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
        check(suite, "one write per entry (strace missing: bash tools/setup.sh)", false);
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
        check(suite, std::string(session) + ": one console write per entry",
              o.status == 0 && writes == entries,
              "status " + std::to_string(o.status) + ", " + std::to_string(writes) +
                  " writes for " + std::to_string(entries) + " entries");
    }
}
