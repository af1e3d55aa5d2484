// The Windows build under Wine, checked against the native build, once per Windows version the
// prefix is set to; the checks of the release ZIP's files need no Wine and run once (with
// --package). Run by tools/test.d/30-windows.sh, which builds everything and sets up Wine
// (WINEPREFIX, WINEDEBUG, a persistent wineserver).
//
//   wine_tests --native DIR --windows DIR --fixtures DIR --sessions DIR --work DIR
//              [--package ZIP] [--windows-version winxp|vista|win7|win10] [--gtest_...]
//
// Each case is a GoogleTest test, run in the order of cases.h's table (one case can be run alone
// with --gtest_filter, for instance Windows.Prompts). The cases share the prefix and the scratch
// folder, which the set-up prepares once: the Windows version set and checked, the work folder
// emptied.
#include "cases.h"
#include "text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The Windows versions a prefix can be set to, and how `ver` shows each.
const std::map<std::string, std::string> windows_versions = {
    {"vista", "6.0."}, {"win10", "10.0."}, {"win7", "6.1."}, {"winxp", "5.1."}};

bool usage(const char* problem) {
    std::fprintf(stderr,
                 "wine_tests: %s\nusage: wine_tests --native DIR --windows DIR --fixtures DIR "
                 "--sessions DIR --work DIR [--package ZIP] [--windows-version "
                 "vista|win10|win7|winxp]\n",
                 problem);
    return false;
}

// The settings of the run, read from the command line before any case runs.
wine_suite current;

bool read_arguments(int argc, char** argv, wine_suite& suite, std::string& version) {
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
    version = given.contains("--windows-version") ? given["--windows-version"] : "";
    if (!version.empty() && !windows_versions.contains(version))
        return usage(("no Windows version " + version).c_str());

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
    suite.decode_exe = suite.windows / "bin" / "lc75824-decode.exe";
    suite.native_decode = suite.native / "bin" / "lc75824-decode";
    suite.no_out32 = suite.fixtures / "no-out32" / "inpout32.dll";
    suite.load_and_exit = suite.fixtures / "bin" / "load_and_exit.exe";
    suite.old_kernel_exe = suite.fixtures / "old-kernel" / "lc75824-test.exe";
    suite.lines_obey_bit5 = suite.fixtures / "lines-obey-bit5" / "inpout32.dll";
    suite.lines_read_bit5_set = suite.fixtures / "lines-read-bit5-set" / "inpout32.dll";
    return true;
}

// Before the first case: a fresh work folder and the prefix's Windows version. After the last:
// a program that outlived its time fails the run, whatever its checks made of its output.
class Prefix : public testing::Environment {
  public:
    explicit Prefix(std::string version) : version_(std::move(version)) {}
    void SetUp() override {
        fs::remove_all(current.work);
        fs::create_directories(current.work);
        if (version_.empty())
            return;
        std::string shown_version = set_windows_version(version_);
        std::printf("-- %s%s\n", shown_version.c_str(), is_wow64() ? ", 64-bit" : "");
        std::fflush(stdout);
    }
    void TearDown() override {
        check("every program ends within " + std::to_string(time_limit) + " s",
              timed_out_runs() == 0, std::to_string(timed_out_runs()) + " killed");
    }

  private:
    std::string version_;
};

// Each case a test, in the table's order.
#define LC_WINE_TEST(suite_name, test_name, function)                                              \
    TEST(suite_name, test_name) {                                                                  \
        function(current);                                                                         \
    }
LC_WINE_CASES(LC_WINE_TEST)
#undef LC_WINE_TEST

} // namespace

std::string set_windows_version(const std::string& version) {
    run_result set = run({"wine", "reg", "add", "HKEY_CURRENT_USER\\Software\\Wine", "/v",
                          "Version", "/t", "REG_SZ", "/d", version, "/f"});
    std::string shown_version = trimmed(run({"wine", "cmd", "/c", "ver"}).out);
    bool ok = set.status == 0 &&
              shown_version.find("Microsoft Windows " + windows_versions.at(version)) !=
                  std::string::npos;
    check("prefix set to " + version, ok,
          "reg add: status " + std::to_string(set.status) + ", ver says '" + shown_version + "'");
    return shown_version;
}

int main(int argc, char** argv) {
    // A program that closes its input early must not end the suite.
    std::signal(SIGPIPE, SIG_IGN);
    // Six runs follow one another in the suite: only the failures and the summary by default.
    GTEST_FLAG_SET(brief, true);
    // Takes the --gtest_ options out of argv; what is left are the runner's own.
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs none of the runner's arguments.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    std::string version;
    if (!read_arguments(argc, argv, current, version))
        return 2;
    testing::AddGlobalTestEnvironment(new Prefix(version));
    int status;
    try {
        // A case's exceptions fail that case alone; the set-up's end the run here.
        status = RUN_ALL_TESTS();
    } catch (const std::exception& e) {
        std::printf("wine_tests: %s\n", e.what());
        return 1;
    }
    const testing::UnitTest& cases = *testing::UnitTest::GetInstance();
    std::printf("windows%s%s: %d cases passed, %d failed\n",
                version.empty() ? "" : (" " + version).c_str(), is_wow64() ? " (64-bit)" : "",
                cases.successful_test_count(), cases.failed_test_count());
    std::fflush(stdout);
    return status;
}
