// Runs the README's marked examples and compares their output with the lines shown.
//
// An example is a fenced code block right after a line `<!-- readme-example -->`. In it, a line
// starting with `$ ` is a command (a line ending in a backslash goes on on the next line), and the
// lines after it, up to the next command, are what it prints (standard output and standard error
// together; trailing blanks are not compared, since the README leaves them out). A command with no
// lines after it is only checked to succeed. The commands run in the README's order, as a reader
// would type them, from the top of one scratch tree whose `build/run` and `build/ci-werror` are
// the build tree under test.
//
//   readme_examples README SOURCE_DIR BUILD_DIR WORK_DIR
#include "tests/common/process.h"
#include "tests/common/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string marker = "<!-- readme-example -->";
constexpr int timeout_seconds = 120; // a command that takes longer has hung

struct step {
    std::string command;
    std::vector<std::string> expected;
};

struct example {
    size_t line; // of the marker, counted from 1
    std::vector<step> steps;
};

// A README that cannot be read as examples: the test stops with this message.
struct bad_readme {
    std::string message;
};

const char blanks[] = " \t\r\v\f";

std::string without_trailing_blanks(const std::string& s) {
    size_t last = s.find_last_not_of(blanks);
    return last == std::string::npos ? "" : s.substr(0, last + 1);
}

std::vector<example> examples_of(const std::vector<std::string>& lines) {
    std::vector<example> found;
    size_t i = 0;
    while (i < lines.size()) {
        if (trimmed(lines[i]) != marker) {
            ++i;
            continue;
        }
        size_t start = ++i;
        while (i < lines.size() && trimmed(lines[i]).empty())
            ++i;
        if (i >= lines.size() || !lines[i].starts_with("```"))
            throw bad_readme{"README line " + std::to_string(start) + ": " + marker +
                             " not followed by a code block"};
        ++i;
        std::vector<std::string> body;
        while (i < lines.size() && !lines[i].starts_with("```"))
            body.push_back(lines[i++]);
        example e{start, {}};
        size_t j = 0;
        while (j < body.size()) {
            if (!body[j].starts_with("$ "))
                throw bad_readme{"README line " + std::to_string(start) +
                                 ": text before the first command: " + body[j]};
            step s{body[j].substr(2), {}};
            // bash itself joins the lines.
            while (s.command.ends_with('\\') && j + 1 < body.size())
                s.command += "\n" + body[++j];
            ++j;
            while (j < body.size() && !body[j].starts_with("$ "))
                s.expected.push_back(body[j++]);
            e.steps.push_back(s);
        }
        found.push_back(e);
    }
    return found;
}

std::vector<std::string> normal(std::vector<std::string> lines) {
    for (std::string& line : lines)
        line = without_trailing_blanks(line);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// As strict as a UTF-8 decoder: no overlong form, surrogate or code point above U+10FFFF.
bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The continuation bytes the leading byte announces; 4: no valid leading byte.
        size_t more = c < 0x80           ? 0
                      : (c >> 5) == 0x6  ? 1
                      : (c >> 4) == 0xE  ? 2
                      : (c >> 3) == 0x1E ? 3
                                         : 4;
        if (more == 4 || i + more >= s.size())
            return false;
        uint32_t code = more == 0 ? c : c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            unsigned char next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// The tool's texts are single-byte (é is 0xE9); the README is UTF-8.
std::string text_of(const std::string& output) {
    if (valid_utf8(output))
        return output;
    std::string text;
    for (char ch : output) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The folders the README's examples run from: tools/run.sh's build and tools/test.sh's warnings
// build. Both are the build tree under test.
const char* const build_folders[] = {"run", "ci-werror"};

// What a reader types: the source tree's files, with the set-up's build folders the build tree
// under test.
fs::path scratch_tree(const fs::path& source_dir, const fs::path& build_dir, const fs::path& work) {
    fs::remove_all(work);
    fs::path tree = work / "tree";
    fs::create_directories(tree);
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("build") || name == "out" || name == ".git")
            continue;
        fs::create_symlink(entry.path(), tree / name);
    }
    fs::create_directories(tree / "build");
    for (const char* folder : build_folders)
        fs::create_symlink(build_dir, tree / "build" / folder);
    return tree;
}

// The command run by bash with pipefail in `dir`, input from /dev/null, both outputs on one pipe,
// none of the settings the tests control and the C locale. A group of its own, so that a command
// that hangs is stopped with all it started.
run_result run_command(const std::string& command, const fs::path& dir) {
    return run_program({"bash", "-o", "pipefail", "-c", command}, "",
                       {.env = {"LC_ALL=C"},
                        .cwd = dir.string(),
                        .own_group = true,
                        .time_limit = timeout_seconds,
                        .in_file = "/dev/null",
                        .one_output = true});
}

// A line diff of the two texts, from their longest common run of lines.
void print_diff(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
    size_t n = expected.size(), m = got.size();
    std::vector<std::vector<size_t>> common(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == got[j] ? common[i + 1][j + 1] + 1
                                                 : std::max(common[i + 1][j], common[i][j + 1]);
    std::printf("--- README\n+++ output\n");
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == got[j]) {
            std::printf(" %s\n", expected[i++].c_str());
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            std::printf("-%s\n", expected[i++].c_str());
        } else {
            std::printf("+%s\n", got[j++].c_str());
        }
    }
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw bad_readme{"cannot read " + path.string()};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const fs::path& readme, const fs::path& source_dir, const fs::path& build_dir,
        const fs::path& work) {
    std::vector<example> examples = examples_of(lines_of(read_text(readme)));
    fs::path tree = scratch_tree(source_dir, build_dir, work);
    int count = 0, failures = 0;
    for (const example& e : examples) {
        for (const step& s : e.steps) {
            ++count;
            run_result r = run_command(s.command, tree);
            std::vector<std::string> got = normal(lines_of(text_of(r.out)));
            std::vector<std::string> expected = normal(s.expected);
            if (r.status != 0) {
                ++failures;
                if (r.timed_out)
                    std::printf("FAIL (README line %zu): no end after %d s: $ %s\n", e.line,
                                timeout_seconds, s.command.c_str());
                else
                    std::printf("FAIL (README line %zu): exit status %d: $ %s\n", e.line, r.status,
                                s.command.c_str());
                for (size_t k = 0; k < got.size() && k < 20; ++k)
                    std::printf("%s\n", got[k].c_str());
            } else if (!s.expected.empty() && got != expected) {
                ++failures;
                std::printf("FAIL (README line %zu): output differs: $ %s\n", e.line,
                            s.command.c_str());
                print_diff(expected, got);
            }
            std::fflush(stdout);
        }
    }
    if (count == 0) {
        std::printf("FAIL: no %s blocks in %s\n", marker.c_str(), readme.c_str());
        return 1;
    }
    std::printf("%d README commands run, %d failed\n", count, failures);
    return failures != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: readme_examples README SOURCE_DIR BUILD_DIR WORK_DIR\n");
        return 2;
    }
    try {
        return run(argv[1], argv[2], argv[3], argv[4]);
    } catch (const bad_readme& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "readme_examples: %s\n", e.what());
    }
    return 1;
}
