// lc75824-decode.exe: the captures it reads decode as the native decoder decodes them, the ones
// it leaves to libsigrok are refused with the Linux build as the way, and --expect holds on the
// waveform the Windows tool's virtual chip writes.
#include "cases.h"
#include "text.h"

#include <atomic>
#include <thread>
#include <tuple>

namespace {

constexpr size_t parallel_cases = 8;

// Where a case's capture comes from: a file of the sources, or bytes made here.
struct capture_case {
    const char* name;
    const char* file;   // the capture's name in the case's folders ("" for none)
    const char* source; // its source under tests/, or null when `make` gives its bytes
    std::string (*make)();
    std::vector<std::string> arguments; // "@" stands for `file`
    bool on_stdin;                      // the capture comes down a pipe as "-"
};

const char corpus[] = "tests/fuzz/decode/corpus/";

std::string empty() {
    return "";
}

// A line of two megabytes in an access log: read whole, then refused as no access.
std::string long_line() {
    return "out 0x0378 0x0004\nout 0x0378 " + std::string(2 << 20, '7') + "\n";
}

std::string not_text() {
    return std::string("\x01\x02\x03\x00\xff", 5);
}

// The outputs a case may write, compared byte for byte.
const char* const output_files[] = {"transfers.json", "panel.svg", "panel.txt"};

const capture_case cases[] = {
    {"vcd", "glitch.vcd", "vcd/glitch.vcd", nullptr, {"@"}, false},
    {"vcd outputs",
     "one.vcd",
     "vcd/one_transfer.vcd",
     nullptr,
     {"--json", "transfers.json", "--svg", "panel.svg", "--text", "panel.txt", "@"},
     false},
    {"vcd json on stdout", "glitch.vcd", "vcd/glitch.vcd", nullptr, {"--json", "-", "@"}, false},
    {"vcd timing limits",
     "glitch.vcd",
     "vcd/glitch.vcd",
     nullptr,
     {"--min-ns", "cl-high=100", "--min-ns", "di-setup=1500", "@"},
     false},
    {"vcd cut in a transfer", "cut.vcd", "vcd/cut_in_transfer.vcd", nullptr, {"@"}, false},
    {"vcd past 64-bit ns", "far.vcd", "vcd/beyond_64_bit_ns.vcd", nullptr, {"@"}, false},
    {"vcd vectors, long times", "long.vcd", "vcd/vectors_and_long_time.vcd", nullptr, {"@"}, false},
    {"vcd from a pipe", "glitch.vcd", "vcd/glitch.vcd", nullptr, {"-"}, true},
    {"vcd, lines found", "glitch.vcd", "vcd/glitch.vcd", nullptr, {"--lines", "auto", "@"}, false},
    {"vcd, lines found from a pipe",
     "glitch.vcd",
     "vcd/glitch.vcd",
     nullptr,
     {"--lines", "auto", "-"},
     true},
    {"access log", "access.log", "access-log/one_transfer.log", nullptr, {"@"}, false},
    {"access log, other registers",
     "other.log",
     "access-log/other_registers.log",
     nullptr,
     {"--json", "transfers.json", "@"},
     false},
    {"qemu trace", "qemu.trace", "qemu-trace/mixed_events.trace", nullptr, {"@"}, false},
    {"qemu trace inverted CE",
     "qemu.trace",
     "qemu-trace/one_transfer.trace",
     nullptr,
     {"--ce", "~D2", "@"},
     false},
    {"csv, Logic 2",
     "logic2.csv",
     "csv/logic2.csv",
     nullptr,
     {"--ce", "5", "--cl", "0", "--di", "2", "@"},
     false},
    {"csv, Logic 2 ISO 8601 stamps", "iso.csv", "csv/logic2-iso.csv", nullptr, {"@"}, false},
    {"csv, DSView", "dsview.csv", "csv/dsview.csv", nullptr, {"@"}, false},
    {"csv, sigrok-cli",
     "sigrok.csv",
     "csv/sigrok_cli_default.csv",
     nullptr,
     {"--json", "transfers.json", "@"},
     false},
    {"csv, time going back", "back.csv", "csv/time_back.csv", nullptr, {"@"}, false},
    {"empty file", "empty.vcd", nullptr, empty, {"@"}, false},
    {"not text", "noise.bin", nullptr, not_text, {"@"}, false},
    {"a line of megabytes", "long.log", nullptr, long_line, {"@"}, false},
    {"wrong format given",
     "glitch.vcd",
     "vcd/glitch.vcd",
     nullptr,
     {"-I", "access-log", "@"},
     false},
    {"missing capture", "", nullptr, nullptr, {"absent.vcd"}, false},
    {"output is the capture", "glitch.vcd", "vcd/glitch.vcd", nullptr, {"--json", "@", "@"}, false},
};

std::vector<std::string> arguments_of(const capture_case& c) {
    std::vector<std::string> args;
    for (const std::string& a : c.arguments)
        args.push_back(a == "@" ? c.file : a);
    return args;
}

// A folder with the case's capture.
fs::path case_folder(const wine_suite& suite, const std::string& name, const capture_case& c) {
    fs::path dir = folder(suite, name);
    if (c.source != nullptr)
        fs::copy_file(source_root() / corpus / c.source, dir / c.file);
    else if (c.make != nullptr)
        write_file(dir / c.file, c.make());
    return dir;
}

std::vector<std::string> capture_problems(const wine_suite& suite, const capture_case& c,
                                          size_t number) {
    std::string tag = "decode-" + std::to_string(number);
    fs::path nat = case_folder(suite, tag + "-native", c);
    fs::path win = case_folder(suite, tag + "-windows", c);
    std::string input = c.on_stdin ? read_file(nat / c.file) : "";
    std::vector<std::string> native_cmd = {suite.native_decode.string()};
    std::vector<std::string> windows_cmd = {"wine", suite.decode_exe.string()};
    for (const std::string& a : arguments_of(c)) {
        native_cmd.push_back(a);
        windows_cmd.push_back(a);
    }
    run_result n = run(native_cmd, input, nat);
    run_result w = run(windows_cmd, input, win);
    std::vector<std::string> problems;
    if (w.status != n.status)
        problems.push_back("exit status " + std::to_string(w.status) + ", native " +
                           std::to_string(n.status));
    // Standard output and error in text mode: each line feed goes out as CR LF, nothing else
    // differs.
    for (const auto& [stream, got, want] :
         {std::tuple{"stdout", &w.out, &n.out}, std::tuple{"stderr", &w.err, &n.err}}) {
        if (count(*got, "\n") != count(*got, "\r\n"))
            problems.push_back(std::string(stream) + ": a line feed without CR");
        if (crlf_to_lf(*got) != *want)
            problems.push_back(std::string(stream) + ": " +
                               first_difference(crlf_to_lf(*got), *want));
    }
    for (const char* file : output_files) {
        auto got = read_or_none(win / file);
        auto want = read_or_none(nat / file);
        if (got != want)
            problems.push_back(std::string(file) + ": " +
                               (!got || !want
                                    ? std::string(got ? "not written natively" : "missing")
                                    : first_difference(*got, *want)));
    }
    return problems;
}

std::string joined_problems(const std::vector<std::string>& problems) {
    std::string detail;
    for (const auto& p : problems)
        detail += (detail.empty() ? "" : "; ") + p;
    return detail;
}

// What the Windows build leaves to libsigrok: refused by name, nothing on standard output,
// status 2, whatever the native build makes of it.
void refusals(wine_suite& suite) {
    const std::string leaves = ", which this build of lc75824-decode lacks (it reads vcd, csv, "
                               "access-log and qemu-trace): "
                               "decode it with the Linux build\r\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {"sigrok session",
         {"capture.sr"},
         "lc75824-decode: capture.sr: format sr is read through libsigrok" + leaves},
        {"sigrok session given",
         {"-I", "sr", "capture.sr"},
         "lc75824-decode: capture.sr: format sr is read through libsigrok" + leaves},
        {"binary samples",
         {"-I", "binary:numchannels=16", "-r", "1M", "capture.sr"},
         "lc75824-decode: capture.sr: format binary is read through libsigrok" + leaves},
        {"another libsigrok format",
         {"-I", "wav", "capture.sr"},
         "lc75824-decode: capture.sr: format wav is read through libsigrok" + leaves},
        {"live capture",
         {"--driver", "demo", "--samples", "1000"},
         "lc75824-decode: driver demo: live capture is through libsigrok, which this build of "
         "lc75824-decode lacks: capture with the Linux build\r\n"},
    };
    fs::path dir = folder(suite, "decode-refused");
    // A ZIP's local header, as a session starts.
    write_file(dir / "capture.sr", std::string("PK\x03\x04\x14\x00\x00\x00", 8));
    for (const auto& r : refused) {
        std::vector<std::string> cmd = {"wine", suite.decode_exe.string()};
        cmd.insert(cmd.end(), r.arguments.begin(), r.arguments.end());
        run_result w = run(cmd, "", dir);
        check(std::string("refused: ") + r.name,
              w.status == 2 && w.out.empty() && w.err == r.message,
              "status " + std::to_string(w.status) + ", stdout " + shown(w.out) + ", stderr " +
                  shown(w.err));
    }
    run_result help = run({"wine", suite.decode_exe.string(), "--help"}, "", dir);
    std::string words;
    for (const std::string& word : words_of(help.out))
        words += word + " ";
    check(
        "--help says what this build reads",
        help.status == 0 &&
            words.find("(this build reads vcd, csv, access-log and qemu-trace; the others are read "
                       "through libsigrok, by the Linux build)") != std::string::npos,
        shown_head(help.out, 400));
}

// The Windows tool on its virtual chip writes the waveform and the transfer log of a session;
// the Windows decoder finds the waveform's transfers the same as the log's, as the native one
// does on the same files.
void expect_on_windows_waveform(wine_suite& suite) {
    std::string session = read_file(suite.sessions / "zone3_segment.in");
    fs::path win = folder(suite, "decode-expect", {suite.exe, suite.dll});
    env_settings chip = {{"VCHIP_VCD", win_path(win / "lines.vcd")},
                         {"VCHIP_TRANSFERS", win_path(win / "transfers.txt")}};
    run_result tool = run({"wine", (win / "lc75824-test.exe").string()}, session, {}, chip);
    check("the Windows tool writes the waveform and the log",
          tool.status == 0 && fs::exists(win / "lines.vcd") && fs::exists(win / "transfers.txt"),
          "status " + std::to_string(tool.status));
    const std::vector<std::string> args = {"--expect", "transfers.txt", "lines.vcd"};
    std::vector<std::string> windows_cmd = {"wine", suite.decode_exe.string()};
    std::vector<std::string> native_cmd = {suite.native_decode.string()};
    windows_cmd.insert(windows_cmd.end(), args.begin(), args.end());
    native_cmd.insert(native_cmd.end(), args.begin(), args.end());
    run_result w = run(windows_cmd, "", win);
    run_result n = run(native_cmd, "", win);
    check("--expect on the Windows waveform: every transfer the same",
          w.status == 0 && crlf_to_lf(w.err).find(": all ") != std::string::npos &&
              crlf_to_lf(w.out) == n.out && crlf_to_lf(w.err) == n.err && n.status == 0,
          "status " + std::to_string(w.status) + ", native " + std::to_string(n.status) +
              ", stderr " + shown(w.err) + ", native " + shown(n.err));
    // One transfer's display byte changed in the log: the comparison fails there, as natively.
    std::string log = read_file(win / "transfers.txt");
    size_t at = log.find("display ");
    if (at != std::string::npos) {
        log[at + 8] = log[at + 8] == '0' ? '1' : '0';
        write_file(win / "changed.txt", log);
        windows_cmd[3] = native_cmd[2] = "changed.txt";
        w = run(windows_cmd, "", win);
        n = run(native_cmd, "", win);
    }
    check("--expect on a log that differs: status 1, the difference said as natively",
          at != std::string::npos && w.status == 1 && n.status == 1 && crlf_to_lf(w.out) == n.out &&
              crlf_to_lf(w.err) == n.err,
          "status " + std::to_string(w.status) + ", stderr " + shown(w.err) + ", native " +
              shown(n.err));
    // CL and DI named the wrong way round: anomalies, then the file read again for the wiring
    // that decodes it, said as natively.
    windows_cmd = {"wine", suite.decode_exe.string(), "--cl", "DI", "--di", "CL", "lines.vcd"};
    native_cmd = {suite.native_decode.string(), "--cl", "DI", "--di", "CL", "lines.vcd"};
    w = run(windows_cmd, "", win);
    n = run(native_cmd, "", win);
    check("CL and DI swapped on the Windows waveform: said after the summary, as natively",
          w.status == 1 && n.status == 1 &&
              n.err.find(": with CL and DI swapped the capture decodes as ") != std::string::npos &&
              crlf_to_lf(w.out) == n.out && crlf_to_lf(w.err) == n.err,
          "status " + std::to_string(w.status) + ", stderr " + shown(w.err) + ", native " +
              shown(n.err));
}

} // namespace

void decoder(wine_suite& suite) {
    // Several cases at a time: each is a native run and a Wine run, mostly waiting on Wine.
    std::vector<std::vector<std::string>> problems(std::size(cases));
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t w = 0; w < parallel_cases; ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < std::size(cases); i = next++)
                try {
                    problems[i] = capture_problems(suite, cases[i], i);
                } catch (const std::exception& e) {
                    problems[i] = {e.what()};
                }
        });
    for (auto& w : workers)
        w.join();
    for (size_t i = 0; i < std::size(cases); ++i)
        check(std::string("capture: ") + cases[i].name, problems[i].empty(),
              joined_problems(problems[i]));
    refusals(suite);
    expect_on_windows_waveform(suite);
}
