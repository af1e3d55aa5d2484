// Reading what the fake ppdev driver recorded, and laying out its settings for a test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The record's lines, in order; none when the file does not exist.
std::vector<std::string> read_record(const std::filesystem::path& file);

// Only the requests of one kind ("PPWDATA", "open", ...), with their device and value.
std::vector<std::string> requests_named(const std::vector<std::string>& record,
                                        const std::string& request);

// A fresh, empty directory for one test's files.
std::filesystem::path scratch_dir(const std::string& name);

// Writes the kernel's report of port N's base, as the fake /proc directory `proc` serves it.
void write_kernel_base(const std::filesystem::path& proc, int number, unsigned base);
