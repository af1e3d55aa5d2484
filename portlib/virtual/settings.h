// The virtual chip's settings: environment variables, read as UTF-8 text on every platform (on
// Windows from the wide environment, so a folder named "Banc Ω 中" reaches the outputs whole,
// whatever the ANSI code page).
#pragma once

// The value of `name`, or null when it is unset or empty. Valid until the next call for the
// same name.
const char* setting(const char* name);
