// The Windows build under Wine, checked against the native build, once per Windows version the
// prefix is set to; the checks of the release ZIP's files need no Wine and run once (with
// --package). Run by tools/test.d/30-windows.sh, which builds everything and sets up Wine
// (WINEPREFIX, WINEDEBUG, a persistent wineserver).
//
//   wine_tests --native DIR --windows DIR --fixtures DIR --sessions DIR --work DIR
//              [--package ZIP] [--windows-version winxp|vista|win7|win10]
#include "cases.h"
#include "text.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The Windows versions a prefix can be set to, and how `ver` shows each.
const std::map<std::string, std::string> windows_versions = {
    {"vista", "6.0."}, {"win10", "10.0."}, {"win7", "6.1."}, {"winxp", "5.1."}};

int usage(const char* problem) {
    std::fprintf(stderr,
                 "wine_tests: %s\nusage: wine_tests --native DIR --windows DIR --fixtures DIR "
                 "--sessions DIR --work DIR [--package ZIP] [--windows-version "
                 "vista|win10|win7|winxp]\n",
                 problem);
    return 2;
}

} // namespace

std::string set_windows_version(wine_suite& suite, const std::string& version) {
    run_result set = run({"wine", "reg", "add", "HKEY_CURRENT_USER\\Software\\Wine", "/v",
                          "Version", "/t", "REG_SZ", "/d", version, "/f"});
    std::string shown_version = trimmed(run({"wine", "cmd", "/c", "ver"}).out);
    bool ok = set.status == 0 &&
              shown_version.find("Microsoft Windows " + windows_versions.at(version)) !=
                  std::string::npos;
    check(suite, "prefix set to " + version, ok,
          "reg add: status " + std::to_string(set.status) + ", ver says '" + shown_version + "'");
    return shown_version;
}

int run_suite(int argc, char** argv) {
    const char* const names[] = {"--native", "--windows", "--fixtures",       "--sessions",
                                 "--work",   "--package", "--windows-version"};
    std::map<std::string, std::string> given;
    for (int i = 1; i < argc; i += 2) {
        bool known = false;
        for (const char* n : names)
            known = known || std::strcmp(argv[i], n) == 0;
        if (!known)
            return usage((std::string("unknown argument ") + argv[i]).c_str());
        if (i + 1 >= argc)
            return usage((std::string(argv[i]) + " needs a value").c_str());
        given[argv[i]] = argv[i + 1];
    }
    for (const char* n : {"--native", "--windows", "--fixtures", "--sessions", "--work"})
        if (!given.contains(n))
            return usage((std::string(n) + " is required").c_str());
    std::string version = given.contains("--windows-version") ? given["--windows-version"] : "";
    if (!version.empty() && !windows_versions.contains(version))
        return usage(("no Windows version " + version).c_str());

    wine_suite suite;
    // Some cases run in another current directory.
    suite.native = fs::weakly_canonical(fs::absolute(given["--native"]));
    suite.windows = fs::weakly_canonical(fs::absolute(given["--windows"]));
    suite.fixtures = fs::weakly_canonical(fs::absolute(given["--fixtures"]));
    suite.sessions = fs::weakly_canonical(fs::absolute(given["--sessions"]));
    suite.work = fs::weakly_canonical(fs::absolute(given["--work"]));
    if (given.contains("--package"))
        suite.package = fs::weakly_canonical(fs::absolute(given["--package"]));
    suite.exe = suite.windows / "bin" / "lc75824-test.exe";
    suite.dll = suite.windows / "bin" / "virtual-chip" / "inpout32.dll";
    suite.native_exe = suite.native / "bin" / "lc75824-test";
    suite.no_out32 = suite.fixtures / "no-out32" / "inpout32.dll";
    suite.load_and_exit = suite.fixtures / "bin" / "load_and_exit.exe";
    suite.old_kernel_exe = suite.fixtures / "old-kernel" / "lc75824-test.exe";
    suite.lines_obey_bit5 = suite.fixtures / "lines-obey-bit5" / "inpout32.dll";
    suite.lines_read_bit5_set = suite.fixtures / "lines-read-bit5-set" / "inpout32.dll";
    fs::remove_all(suite.work);
    fs::create_directories(suite.work);

    bool wow64 = is_wow64();
    if (!version.empty()) {
        std::string shown_version = set_windows_version(suite, version);
        std::printf("-- %s%s\n", shown_version.c_str(), wow64 ? ", 64-bit" : "");
        std::fflush(stdout);
    }
    sessions(suite);
    no_dll(suite);
    chip_refuses(suite);
    no_out32_released(suite);
    current_directory(suite);
    old_kernel(suite);
    system_folder(suite);
    non_ascii_folder(suite);
    manifest_read(suite);
    prompts(suite);
    encodings(suite);
    console_ctrl_c(suite);
    port_base(suite);
    data_lines(suite);
    ctrl_c_at_prompt(suite);
    arguments(suite);
    chip_outputs_in_wide_folder(suite);
    chip_message_in_code_page(suite);
    chip_outputs_on_nul(suite);
    writes_per_entry(suite);
    if (!suite.package.empty())
        package(suite);
    // A program that outlived its time fails the run, whatever its checks made of its output.
    if (timed_out_runs() != 0)
        check(suite, "every program ends within " + std::to_string(time_limit) + " s", false,
              std::to_string(timed_out_runs()) + " killed");
    std::printf("windows%s%s: %d passed, %zu failed\n",
                version.empty() ? "" : (" " + version).c_str(), wow64 ? " (64-bit)" : "",
                suite.passed, suite.failures.size());
    std::fflush(stdout);
    return suite.failures.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    // A program that closes its input early must not end the suite.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run_suite(argc, argv);
    } catch (const std::exception& e) {
        std::printf("wine_tests: %s\n", e.what());
        return 1;
    }
}
