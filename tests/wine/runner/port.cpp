// The port on Windows as on Linux: a card's base set by LC75824_PORT_BASE (taken, or refused
// before the DLL is loaded), and data lines found as inputs (control bit 5), on the test DLLs
// that obey the bit and that read it as 1 whatever was written.
#include "cases.h"
#include "text.h"

namespace {

// Compared with the whole of stderr after its line ends are turned into LF, so the text must match
// to the last character.
constexpr char lines_were_inputs[] =
    "lc75824-test: the port's data lines were inputs (control bit 5 set, left so by another "
    "program or the firmware); they now drive the chip\n";

std::string tool_in(const fs::path& folder) {
    return (folder / "lc75824-test.exe").string();
}

std::string outcome(const run_result& r) {
    return "exit status " + std::to_string(r.status) + ", stdout " + shown_head(r.out, 60) +
           ", stderr " + shown(r.err);
}

} // namespace

// Runs the native program and the Windows one with the same base and input, and takes the native
// result as the reference for status, both outputs and the port accesses.
void port_base(wine_suite& suite) {
    struct base_case {
        const char* label;
        const char* value;
    };
    const base_case cases[] = {{"card base in hex", "0xD010"},
                               {"card base in decimal", "56320"},
                               {"refused base", "0xD011"}};
    for (const base_case& c : cases) {
        std::string name = std::string("base-") + c.value;
        fs::path nat = folder(suite, "native-" + name);
        fs::path win = folder(suite, "windows-" + name, {suite.exe, suite.dll});
        run_result n =
            run({suite.native_exe.string()}, "200\n", {},
                {{"LC75824_PORT_BASE", c.value}, {"VCHIP_LOG", unix_path(nat / "access.log")}});
        run_result w =
            run({"wine", tool_in(win)}, "200\n", {},
                {{"LC75824_PORT_BASE", c.value}, {"VCHIP_LOG", win_path(win / "access.log")}});
        auto nat_log = read_or_none(nat / "access.log");
        auto win_log = read_or_none(win / "access.log");
        // Judged by the native run alone; the check on equal statuses then holds the Windows run
        // to the same result.
        bool refused = n.status == 255;
        // A refused base must leave no access log on either side. Otherwise both logs must exist,
        // which is tested before they are dereferenced, and be equal.
        bool same_log =
            refused ? !nat_log && !win_log : nat_log && win_log && crlf_to_lf(*win_log) == *nat_log;
        // The variable must be named on stderr in the accepted cases too, so two programs that
        // both ignored it would not pass.
        check(std::string("port: ") + c.label,
              w.status == n.status && crlf_to_lf(w.out) == n.out && crlf_to_lf(w.err) == n.err &&
                  n.err.find("LC75824_PORT_BASE") != std::string::npos && same_log,
              outcome(w) + "; native " + outcome(n) + (same_log ? "" : "; access logs differ"));
    }
}

void data_lines(wine_suite& suite) {
    struct lines_case {
        const char* label;
        fs::path dll;
        std::string err;
        std::string control_log;
    };
    // Bit 5 is 0x20. In the first case 0x2c is read, 0x0c is written and 0x0c comes back, so the
    // message is expected. In the second 0xec is read and 0xcc written, but 0xec comes back with
    // the bit still set, and stderr must stay empty.
    const lines_case cases[] = {
        {"data lines as inputs, bit 5 obeyed", suite.lines_obey_bit5, lines_were_inputs,
         "in 0x2c\nout 0x0c\nin 0x0c\n"},
        {"data lines, bit 5 reads as 1", suite.lines_read_bit5_set, "",
         "in 0xec\nout 0xcc\nin 0xec\n"},
    };
    std::string opened = native_opened(suite);
    for (const lines_case& c : cases) {
        // The name comes from the folder that holds the DLL, so the two DLLs must lie in folders
        // of different names.
        fs::path win =
            folder(suite, "lines-" + c.dll.parent_path().filename().string(), {suite.exe, c.dll});
        fs::path log = win / "control.log";
        run_result w =
            run({"wine", tool_in(win)}, "200\n", {}, {{"LC_FIXTURE_CONTROL_LOG", win_path(log)}});
        std::string got_log = crlf_to_lf(read_or_none(log).value_or("(no log)"));
        check("port: " + std::string(c.label),
              w.status == 0 && crlf_to_lf(w.out) == opened && crlf_to_lf(w.err) == c.err &&
                  got_log == c.control_log,
              outcome(w) + ", control accesses " + shown(got_log));
    }
}
