/*
 * Turns the text of an objdump listing into values that can be compared. The imports come out as
 * pairs of lower-case DLL name and function, and the allowed list is read into pairs of the same
 * form, so that one set can be looked up in the other. An import line that does not parse is kept
 * in `unread` instead of being dropped.
 */
#include "pe_imports.h"

#include "text.h"

#include <regex>

import_list pe_imports(const std::string& dump) {
    import_list result;
    std::vector<std::string> lines = lines_of(dump);
    static const std::regex delay_entry("Entry d ([0-9a-f]+) ([0-9a-f]+) Delay Import Directory.*");
    // Stays false when the dump has no such line at all, so a listing without it is reported as
    // unread, not taken as free of delay-load imports.
    bool no_delay_table = false;
    for (const auto& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, delay_entry)) {
            no_delay_table = std::stoul(m[1].str(), nullptr, 16) == 0;
            break;
        }
    }
    if (!no_delay_table)
        result.unread.push_back("a delay-load import table");

    // The import tables, up to the next section of the dump (a line starting at its margin).
    size_t start = dump.find("The Import Tables");
    std::string table;
    if (start != std::string::npos) {
        table = dump.substr(start + std::string("The Import Tables").size());
        // A newline followed by more white space, a blank line included, does not end the section;
        // with no line at the margin the table runs to the end of the dump.
        for (size_t at = table.find('\n'); at != std::string::npos; at = table.find('\n', at + 1))
            if (at + 1 < table.size() &&
                std::string(" \t\n\r\f\v").find(table[at + 1]) == std::string::npos) {
                table.resize(at);
                break;
            }
    }
    // "\t1a2b\t  52  Sleep" gives Sleep; a line of any other shape under a DLL goes to `unread`.
    static const std::regex entry("\t[0-9a-f]+\t\\s*\\d+\\s+(\\S+)");
    std::optional<std::string> dll;
    for (const auto& line : lines_of(table)) {
        if (line.starts_with("\tDLL Name: ")) {
            dll = ascii_lower(trimmed(line.substr(line.find(": ") + 2)));
        } else if (dll && line.starts_with("\t") && line.find("Hint/Ord") == std::string::npos) {
            std::smatch m;
            if (std::regex_match(line, m, entry))
                result.found.insert({*dll, m[1].str()});
            else
                result.unread.push_back(trimmed(line));
        }
    }
    return result;
}

std::optional<std::pair<int, int>> subsystem_version(const std::string& dump) {
    static const std::regex major("MajorSubsystemVersion\\s+(\\d+)");
    static const std::regex minor("MinorSubsystemVersion\\s+(\\d+)");
    std::optional<int> got_major;
    std::optional<int> got_minor;
    for (const auto& line : lines_of(dump)) {
        std::smatch m;
        if (!got_major && std::regex_match(line, m, major))
            got_major = std::stoi(m[1].str());
        if (!got_minor && std::regex_match(line, m, minor))
            got_minor = std::stoi(m[1].str());
    }
    if (!got_major || !got_minor)
        return std::nullopt;
    return std::pair{*got_major, *got_minor};
}

std::set<dll_import> allowed_imports(const std::filesystem::path& list) {
    std::set<dll_import> allowed;
    for (const auto& line : lines_of(read_file(list))) {
        if (trimmed(line).empty() || line.starts_with("#"))
            continue;
        std::vector<std::string> words = words_of(line);
        if (words.size() < 3)
            throw std::runtime_error("an entry without its reason in " + list.string() + ": " +
                                     line);
        // Only the DLL name is lower-cased, as in pe_imports; the function name must match in
        // case.
        allowed.insert({ascii_lower(words[0]), words[1]});
    }
    return allowed;
}
