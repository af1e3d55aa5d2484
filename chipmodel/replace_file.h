// Puts a finished file in place of another in one step, so that a reader sees either the old
// or the new content, never a half-written file. Both paths are on the same file system.
#pragma once

// Renames `from` to `to`, replacing `to` if it exists. Returns false on failure, with errno
// set to the reason.
bool replace_file(const char* from, const char* to);
