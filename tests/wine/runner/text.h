// Bytes as the cases compare and show them: the tool's output, its files, the Wine messages.
// Bytes are held in std::string.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string crlf_to_lf(std::string_view data);
size_t count(std::string_view data, std::string_view part);
std::string replace_all(std::string data, std::string_view from, std::string_view to);

// Bytes shown as a literal, escapes for what is not printable ASCII: b'Ouverture rat\xe9.\r\n'.
std::string shown(std::string_view bytes);
// The first `n` bytes, shown.
std::string shown_head(std::string_view bytes, size_t n);
// The last `n` bytes, shown.
std::string shown_tail(std::string_view bytes, size_t n);
// Where `got` first differs from `want`, with the bytes around it.
std::string first_difference(std::string_view got, std::string_view want);

// Lines split at LF, CR LF and CR, without their ends (no last empty line).
std::vector<std::string> lines_of(std::string_view text);
// The words between ASCII white space.
std::vector<std::string> words_of(std::string_view text);
std::string trimmed(std::string_view text);
std::string ascii_lower(std::string text);

// UTF-8 text in Windows-1252, each character the code page lacks as '?'.
std::string to_cp1252(std::string_view utf8);
// UTF-8 text as UTF-16 little-endian with its byte order mark, as PowerShell 5's ">" writes.
std::string to_utf16_with_mark(std::string_view utf8);
// UTF-16 little-endian as UTF-8.
std::string from_utf16le(std::string_view utf16);

std::string read_file(const std::filesystem::path& path);
std::optional<std::string> read_or_none(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view data);
