// What the tool says on standard error when its port library does not load, with the system's
// reasons as Wine words them (Windows words them in its own language). Shared by the cases
// that see such a line.
#pragma once

#include "suite.h"

#include <string>

// The DLL in neither folder the tool looks in: its own (`tool`) and the system folder.
std::string not_found_line(const fs::path& tool);
// The DLL in `tool`, beside the exe, whose DllMain refused the load.
std::string refused_line(const fs::path& tool);
