// The guest's files as they come back over its second serial port: guest-init.sh sends each
// file of /r as
//   @file NAME
//   <the file in base64, in lines>
//   @end
// The serial line turns each line feed into CR LF on the way.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The text split into lines, each without its line feed and a carriage return before it.
std::vector<std::string_view> text_lines(std::string_view text);

// Base64 as busybox writes it; characters outside the alphabet (line ends) are skipped. False
// when what is left is not whole groups of four with padding only at the end.
bool base64_decode(std::string_view text, std::string& bytes);

struct guest_files {
    std::map<std::string, std::string> files; // name -> the file's bytes
    std::vector<std::string> damaged;         // names whose base64 did not decode
};

guest_files parse_guest_files(std::string_view serial_output);
