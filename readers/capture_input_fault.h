// What the capture input's platform parts share.
#pragma once

#include <string>

// "<name>: <errno's text>" into `error`; returns false.
bool capture_input_fault(const std::string& name, std::string* error);
