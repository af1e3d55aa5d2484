// The exe's application manifest, read as Windows reads it.
#pragma once

#include <string>

// What is wrong with the manifest for the tool at `version` (four numbers), or "" if nothing:
// well-formed XML, the assembly identity, asInvoker, a trustInfo every XP service pack reads,
// and the supportedOS entries of every Windows since the manifest could name them.
std::string manifest_problem(const std::string& manifest, const std::string& version);
