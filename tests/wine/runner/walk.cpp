// The line walk (--walk) under Windows, against the native build: the same prompts and the same
// data writes from an input that ends (every step answered, the end of the input at a step);
// the prompts through a shell's pipe kept open; Ctrl+C while a line is held and while one
// toggles, from a Windows pipe kept open and from the console, where the tool ends in its wait
// with every line low and the port library released.
#include "cases.h"
#include "tests/common/walk_texts.h"
#include "text.h"

#include <chrono>
#include <thread>

namespace {

using walk_texts::step_count;
using walk_texts::steps;

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

// The data write that puts `lines` on the data register, as the access log has it.
std::string write_of(int lines) {
    char text[32];
    std::snprintf(text, sizeof text, "out 0x0378 0x%04x", lines);
    return text;
}

// The writes after `before` in `writes`, checked as a toggling line's: `lines` and 0 in turn,
// `lines` first, at least `at_least` of them; then all lines low. Empty when so, else what is
// wrong.
std::string toggled_then_low(const std::vector<std::string>& writes, size_t before, int lines,
                             size_t at_least) {
    if (writes.size() < before + at_least + 1 || writes.back() != write_of(0))
        return std::to_string(writes.size() - before) + " writes after the step began, the last " +
               (writes.empty() ? "none" : writes.back());
    for (size_t i = before; i + 1 < writes.size(); ++i) {
        if (writes[i] != write_of((i - before) % 2 == 0 ? lines : 0))
            return "write " + std::to_string(i) + " is " + writes[i];
    }
    return "";
}

// The native walk's output and data writes for `entries`, its input then ending.
std::pair<std::string, std::vector<std::string>>
native_walk(const wine_suite& suite, const std::string& name, const std::string& entries) {
    fs::path nat = folder(suite, "walk-native-" + name);
    run_result n = run({suite.native_exe.string(), "--walk"}, entries, {},
                       {{"VCHIP_LOG", unix_path(nat / "access.log")}});
    check("walk " + name + ": the native run", n.status == 0, "status " + std::to_string(n.status));
    return {n.out, data_writes(nat / "access.log")};
}

void ended_inputs(const wine_suite& suite) {
    const std::pair<const char*, int> cases[] = {{"every-step", step_count},
                                                 {"end-at-ce-toggle", 3}};
    for (const auto& [name, enters] : cases) {
        std::string entries(static_cast<size_t>(enters), '\n');
        auto [out, writes] = native_walk(suite, name, entries);
        fs::path win = folder(suite, std::string("walk-") + name, {suite.exe, suite.dll});
        fs::path log = win / "access.log";
        run_result w = run({"wine", tool_in(win), "--walk"}, replace_all(entries, "\n", "\r\n"), {},
                           {{"VCHIP_LOG", win_path(log)}});
        auto got = read_or_none(log);
        auto native = read_or_none(fs::path(suite.work) / ("walk-native-" + std::string(name)) /
                                   "access.log");
        check(std::string("walk, input ending (") + name + "): as the native walk",
              w.status == 0 && crlf_to_lf(w.out) == out &&
                  count(w.out, "\n") == count(w.out, "\r\n") && got && native &&
                  crlf_to_lf(*got) == *native && writes.back() == write_of(0),
              "status " + std::to_string(w.status) + ", " +
                  first_difference(crlf_to_lf(w.out), out) +
                  (got && native && crlf_to_lf(*got) == *native ? "" : "; access logs differ"));
    }
}

// An operator at the tool through a shell's pipe that stays open, each toggling step given
// 0.8 s: every prompt arrives before its Enter is awaited, each step begins with its line alone
// (toggling: then its line and 0 in turn), and the walk ends with every line low. Wine cannot
// look into a pipe of the Unix shell's, so there the read is the wait and a line toggles only
// once its Enter has come; the toggles from a Windows pipe kept open are the Ctrl+C case's.
void prompts_from_open_pipe(const wine_suite& suite) {
    fs::path win = folder(suite, "walk-open-pipe", {suite.exe, suite.dll});
    fs::path log = win / "access.log";
    run_options options;
    options.env = {"VCHIP_LOG=" + win_path(log)};
    options.dropped = {"VCHIP_", "LD_LIBRARY_PATH=", "WINEPATH=", "LC_FIXTURE_MARKER="};
    session tool = start_command({"wine", tool_in(win), "--walk"}, options);
    std::string problem;
    std::string want = walk_texts::intro;
    for (int i = 0; i < step_count && problem.empty(); ++i) {
        want += steps[i].prompt;
        if (!wait_for(tool, replace_all(want, "\n", "\r\n"), time_limit)) {
            problem =
                "no prompt of step " + std::to_string(i) + "; last " + shown_tail(tool.seen, 60);
            break;
        }
        if (steps[i].toggles)
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        send(tool, "\n");
    }
    want += walk_texts::end;
    int status = finish(tool, time_limit);
    if (problem.empty() && status != 0)
        problem = "exit status " + std::to_string(status);
    if (problem.empty() && tool.seen != replace_all(want, "\n", "\r\n"))
        problem = "stdout: " + first_difference(crlf_to_lf(tool.seen), want);
    std::vector<std::string> writes = data_writes(log);
    if (problem.empty() && (writes.empty() || writes.back() != write_of(0)))
        problem = "a line left high at the end";
    if (!writes.empty())
        writes.pop_back();
    size_t at = 0;
    for (int i = 0; i < step_count && problem.empty(); ++i) {
        if (at >= writes.size() || writes[at] != write_of(steps[i].lines)) {
            problem = "step " + std::to_string(i) + " does not begin with its line alone";
            break;
        }
        size_t first = at++;
        while (steps[i].toggles && at < writes.size() &&
               writes[at] == write_of((at - first) % 2 == 0 ? steps[i].lines : 0))
            ++at;
    }
    if (problem.empty() && at != writes.size())
        problem = "writes after the last step: " + writes[at];
    check("walk from a shell's pipe kept open: each prompt before its Enter, every line low at "
          "the end",
          problem.empty(), problem);
}

// Ctrl+C at a held line (step 1) and at a toggling one (step 3). The line toggles at least
// twice before the event from a Windows pipe; at a console of its own under a terminal without
// a display, Wine's console host spends its first 10 s or so starting a desktop that fails,
// and a look at the console waits for it, so there the toggles are not counted.
void ctrl_c(const wine_suite& suite) {
    // At the console only the toggling step: the held one waits in the read as a session does.
    const std::pair<const char*, int> runs[] = {{"pipe", 1}, {"pipe", 3}, {"console", 3}};
    for (const auto& [kind, step] : runs) {
        std::string name = std::string(kind) + "-" + std::to_string(step);
        std::string entries(static_cast<size_t>(step), '\n');
        auto [out, native_writes] = native_walk(suite, "ctrl-c-" + name, entries);
        std::string want = replace_all(out, "\n", "\r\n");
        fs::path win = folder(suite, "walk-ctrl-c-" + name, {suite.exe, suite.dll});
        write_file(win / "entries.txt", replace_all(entries, "\n", "\r\n"));
        fs::path transfers = win / "transfers.txt";
        env_settings env = {{"VCHIP_LOG", win_path(win / "access.log")},
                            {"VCHIP_TRANSFERS", win_path(transfers)}};
        std::string said = ctrl_c_by_console_event(
            suite, {kind, win, win / "entries.txt", want.size(), step == 3 ? 1500 : 300, "--walk"},
            env);
        std::string text = read_or_none(win / "out.txt").value_or("");
        std::vector<std::string> writes = data_writes(win / "access.log");
        std::string problems;
        auto problem = [&](const std::string& p) {
            problems += (problems.empty() ? "" : "; ") + p;
        };
        if (!said.starts_with(control_c_exit))
            problem("fixture said " + shown(said));
        if (text != want)
            problem("stdout: " + first_difference(text, want));
        if (steps[step].toggles) {
            // The native walk's writes up to the toggling step's first, then the toggles.
            std::vector<std::string> before(native_writes.begin(), native_writes.end() - 2);
            if (writes.size() < before.size() ||
                !std::equal(before.begin(), before.end(), writes.begin()))
                problem("the writes before the toggles differ from the native walk's");
            else if (std::string p = toggled_then_low(writes, before.size(), steps[step].lines,
                                                      std::string(kind) == "pipe" ? 2 : 1);
                     !p.empty())
                problem(p);
        } else if (writes != native_writes) {
            problem("the access log's writes differ from the native walk's, which ended there");
        }
        if (read_or_none(transfers).value_or("").find("\nend after ") == std::string::npos)
            problem("the library was not released (no summary in the transfer log)");
        check("walk: Ctrl+C at step " + std::to_string(step) + " (" + kind +
                  "), every line low, library released",
              problems.empty(), problems);
    }
}

} // namespace

void walk(wine_suite& suite) {
    ended_inputs(suite);
    prompts_from_open_pipe(suite);
    ctrl_c(suite);
}
