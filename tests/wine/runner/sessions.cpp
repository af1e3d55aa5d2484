// The end-to-end sessions: with the Windows exe and DLL the same output as the native build once
// CR LF is LF, the same exit status, the same writes at the data port and the same chip files.
#include "cases.h"
#include "text.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Sessions under way at a time: each is a native run and a Wine run, mostly waiting on Wine.
constexpr size_t parallel_sessions = 8;

std::vector<std::string> session_problems(const wine_suite& suite, const fs::path& input) {
    std::string name = input.stem().string();
    std::string data = read_file(input);
    fs::path nat = folder(suite, "native-" + name);
    fs::path win = folder(suite, "windows-" + name, {suite.exe, suite.dll});
    run_result n = run({suite.native_exe.string()}, data, {}, all_chip_outputs(nat, unix_path));
    run_result w = run({"wine", (win / "lc75824-test.exe").string()}, data, {},
                       all_chip_outputs(win, win_path));
    std::vector<std::string> problems;
    if (w.status != n.status)
        problems.push_back("exit status " + std::to_string(w.status) + ", native " +
                           std::to_string(n.status));
    // Text mode: every line feed goes out as CR LF, and nothing else differs.
    if (count(w.out, "\n") != count(w.out, "\r\n"))
        problems.push_back("a line feed without CR");
    if (crlf_to_lf(w.out) != n.out)
        problems.push_back("stdout: " + first_difference(crlf_to_lf(w.out), n.out));
    if (crlf_to_lf(w.err) != n.err)
        problems.push_back("stderr: " + first_difference(crlf_to_lf(w.err), n.err));
    std::vector<std::string> nat_writes = data_writes(nat / "access.log");
    std::vector<std::string> win_writes = data_writes(win / "access.log");
    if (nat_writes.empty())
        problems.push_back("native run logged no writes at 0x378");
    if (win_writes != nat_writes)
        problems.push_back(std::to_string(win_writes.size()) + " writes at 0x378 logged, native " +
                           std::to_string(nat_writes.size()));
    // The chip's other outputs: the same content, whatever line ends Windows gave them.
    for (const auto& o : chip_outputs) {
        auto got = read_or_none(win / o.file);
        auto want = read_or_none(nat / o.file);
        if (!want || !got || crlf_to_lf(*got) != crlf_to_lf(*want))
            problems.push_back(std::string(o.setting) + " output differs (" + o.file + ")");
    }
    return problems;
}

} // namespace

void sessions(wine_suite& suite) {
    std::vector<fs::path> cases;
    if (fs::is_directory(suite.sessions))
        for (const auto& e : fs::directory_iterator(suite.sessions))
            if (e.path().extension() == ".in")
                cases.push_back(e.path());
    std::sort(cases.begin(), cases.end());
    check("sessions found", !cases.empty(), "no *.in in " + suite.sessions.string());

    std::vector<std::vector<std::string>> problems(cases.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t w = 0; w < std::min(parallel_sessions, cases.size()); ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++)
                try {
                    problems[i] = session_problems(suite, cases[i]);
                } catch (const std::exception& e) {
                    problems[i] = {e.what()};
                }
        });
    for (auto& w : workers)
        w.join();

    for (size_t i = 0; i < cases.size(); ++i) {
        std::string detail;
        for (const auto& p : problems[i])
            detail += (detail.empty() ? "" : "; ") + p;
        check("session " + cases[i].stem().string(), problems[i].empty(), detail);
    }
}
