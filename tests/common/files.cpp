/*
 * Turns whole files into strings and back in binary mode; writing gets its path, and its folder,
 * from scratch.
 */
#include "files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / ("lc75824-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

std::string write_scratch_file(const std::string& name, const std::string& content) {
    fs::path path = scratch(name);
    // The unnamed stream closes at the semicolon, so the content is flushed before the caller gets
    // the path.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}
