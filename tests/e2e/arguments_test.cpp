// The built tool's command line: the questions it answers (--help, -h, --version) and the
// arguments it refuses, each before the port library is loaded, so that nothing reaches the
// port. The port library here is a fixture that marks every load in a file.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string usage_line = "usage: lc75824-test [--help | --version]\n";

// The tool with `arguments`, the load-marking library as its port library and a session's
// entries on standard input. Returns the run and whether the library was loaded.
std::pair<run_result, bool> run_with(const std::vector<std::string>& arguments,
                                     const std::string& redirection = "") {
    fs::path mark = scratch("load.mark");
    fs::remove(mark);
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" " + redirection, "sh",
                                        TOOL_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    run_result r = run_program(command, "4\n2\n200\n",
                               {{"LD_LIBRARY_PATH=" + std::string(LOAD_MARKING_DIR),
                                 "FIXTURE_LOAD_MARK=" + mark.string()}});
    return {r, fs::exists(mark)};
}

struct argument_case {
    std::vector<std::string> arguments;
    int status;
    std::string err; // standard output is empty for each
};

// Whatever is not a question the tool answers is refused as a whole, the first argument too
// many named: no session runs, not even one that a known argument would have allowed.
TEST(Arguments, OthersAreRefusedWithUsageAndNothingLoaded) {
    auto unknown = [](const std::string& argument) {
        return "lc75824-test: unknown argument '" + argument + "'\n" + usage_line;
    };
    auto extra = [](const std::string& argument) {
        return "lc75824-test: unexpected argument '" + argument + "'\n" + usage_line;
    };
    const argument_case cases[] = {
        {{"--verbose"}, 2, unknown("--verbose")},
        {{"-x"}, 2, unknown("-x")},
        {{"help"}, 2, unknown("help")},
        {{"--HELP"}, 2, unknown("--HELP")},
        {{"--help=1"}, 2, unknown("--help=1")},
        {{"-hv"}, 2, unknown("-hv")},
        {{"--"}, 2, unknown("--")},
        {{"-"}, 2, unknown("-")},
        {{""}, 2, unknown("")},
        {{"200"}, 2, unknown("200")}, // an entry is read from standard input only
        {{"--help", "x"}, 2, extra("x")},
        {{"--version", "--help"}, 2, extra("--help")},
        {{"-x", "-y", "-z"}, 2, extra("-y")},
        {{"--walk", "x"}, 2, extra("x")},
        {{"--walk", "--walk"}, 2, extra("--walk")},
        {{"--WALK"}, 2, unknown("--WALK")},
    };
    for (const argument_case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        auto [r, loaded] = run_with(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(loaded) << "the port library was loaded";
    }
}

// The answers go to standard output with status 0, the port library never loaded; without
// arguments the same library is loaded and the session runs as it always has.
TEST(Arguments, QuestionsAreAnsweredWithoutLoadingThePort) {
    auto [help, help_loaded] = run_with({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with(usage_line)) << help.out;
    EXPECT_FALSE(help_loaded);

    auto [h, h_loaded] = run_with({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    EXPECT_EQ(h.err, "");
    EXPECT_FALSE(h_loaded);

    auto [version, version_loaded] = run_with({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "lc75824-test " + std::string(PROJECT_VERSION) + "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(version_loaded);

    auto [session, session_loaded] = run_with({});
    expected_run e = startup();
    text(e, zone_prompt);
    e.zone = 2;
    status_and_menu(e);
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.out, e.out);
    EXPECT_EQ(session.err, "");
    EXPECT_TRUE(session_loaded) << "the fixture marks no load: the checks above prove nothing";
}

// The usage names every setting the README's table of the virtual chip lists, the port's base,
// the line walk, and where the documentation is.
TEST(Arguments, HelpNamesTheSettingsAndTheDocumentation) {
    std::vector<std::string> settings = {"LC75824_PORT_BASE", "LC75824_PARPORT"};
    std::istringstream readme(read_file(README_PATH));
    for (std::string line; std::getline(readme, line);) {
        if (!line.starts_with("| `VCHIP_"))
            continue;
        settings.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    ASSERT_GE(settings.size(), 8u) << "the README's table of settings was not found";
    std::string out = run_with({"--help"}).first.out;
    for (const std::string& name : settings)
        EXPECT_NE(out.find("  " + name + " "), std::string::npos) << name;
    EXPECT_NE(out.find("\n  --walk "), std::string::npos);
    EXPECT_NE(out.find("man lc75824-test"), std::string::npos);
    EXPECT_NE(out.find("README.md"), std::string::npos);
}

// An answer that cannot be written is not an answer: said on standard error, status 1.
TEST(Arguments, AnswerThatCannotBeWrittenFails) {
    for (const char* question : {"--help", "--version"}) {
        SCOPED_TRACE(question);
        auto [r, loaded] = run_with({question}, "> /dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lc75824-test: standard output: No space left on device\n");
        EXPECT_FALSE(loaded);
    }
}

} // namespace
