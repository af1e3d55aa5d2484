// The files a test has a program write, and reads back.
#pragma once

#include <filesystem>
#include <string>

// The file's bytes as they are; empty when it does not exist.
std::string read_file(const std::filesystem::path& path);

// `name` in a folder of this test process's own under the test framework's temporary folder,
// which is created if need be; the file itself is left as it is.
std::filesystem::path scratch(const std::string& name);

// Writes `content` as `name` in that folder (scratch) and returns the file's path: each test
// process has its own, so tests that ctest runs at once never write one file.
std::string write_scratch_file(const std::string& name, const std::string& content);
