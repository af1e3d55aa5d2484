// What a Windows program imports, from `objdump -p`, and what it may import on Windows XP SP3.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A DLL (in lower case) and a function it exports.
using dll_import = std::pair<std::string, std::string>;

struct import_list {
    std::set<dll_import> found;
    // What could not be read (an import by ordinal, a delay-load table): the check counts each
    // as a failure.
    std::vector<std::string> unread;
};

import_list pe_imports(const std::string& dump);

// MajorSubsystemVersion and MinorSubsystemVersion of the dump, if both are there.
std::optional<std::pair<int, int>> subsystem_version(const std::string& dump);

// The entries of the list of allowed imports: "dll function reason" lines, '#' comments.
std::set<dll_import> allowed_imports(const std::filesystem::path& list);
