/*
 * Reads back a driver's log as lines, filters them by their first word, and prepares the
 * directories and base-address files a test needs.
 */
#include "record.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> read_record(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> requests_named(const std::vector<std::string>& record,
                                        const std::string& request) {
    std::vector<std::string> found;
    for (const std::string& line : record) {
        // The added space makes the whole first word match: "open" finds "open x" but not "opened
        // x".
        if (line.compare(0, request.size() + 1, request + " ") == 0)
            found.push_back(line);
    }
    return found;
}

fs::path scratch_dir(const std::string& name) {
    // The process id keeps test processes running at once apart.
    fs::path dir = fs::temp_directory_path() / ("lc75824-ppdev-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// For example, base 0x378 is written as 888, a tab and 1912.
void write_kernel_base(const fs::path& proc, int number, unsigned base) {
    fs::path port = proc / ("parport" + std::to_string(number));
    fs::create_directories(port);
    // The kernel writes the base and the high base, in decimal, separated by a tab.
    std::ofstream(port / "base-addr") << base << '\t' << (base + 0x400) << '\n';
}
