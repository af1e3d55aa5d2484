// The file operations the outputs need, one set per platform. Paths are UTF-8 on every platform
// (on Windows the wide-character calls are used, so any name works, whatever the ANSI code
// page). Every function that can fail returns false (or null) with errno set to the reason.
//
// What a name can be, and how an output treats it:
//   - a name that does not exist yet, or a regular file: created, or replaced as a whole;
//   - a symbolic link: followed, never replaced (a link to nowhere creates its target);
//   - anything else (a device such as /dev/null or /dev/full, a FIFO, a terminal): written in
//     place, never renamed over, never truncated.
#pragma once

#include <cstddef>
#include <cstdio>

// Opens `path` for writing without changing its content (appending when `append`). When the
// file did not exist, *created is set and `created_path` (of `size` bytes) holds the name that
// was created, which a refused load removes again: the link's target for a link to nowhere.
std::FILE* files_open(const char* path, bool append, bool* created, char* created_path,
                      size_t size);

// Empties a stream opened by files_open if it is a regular file; leaves anything else alone.
bool files_empty(std::FILE* stream);

enum files_kind { files_missing, files_regular, files_special };

// What `path` names, following links. For a missing name or a regular file, `place` (of `size`
// bytes) gets the name a new version is renamed over: the file itself, through any links.
bool files_kind_of(const char* path, files_kind* kind, char* place, size_t size);

// Renames `from` to `to`, replacing `to` if it exists, in one step: a reader sees either the
// old or the new content, never a half-written file. Both are on the same file system.
bool files_replace(const char* from, const char* to);

bool files_remove(const char* path);

// Creates or empties `path` for writing, as fopen's "wb".
std::FILE* files_create(const char* path);

// Writes a whole message (UTF-8) to standard error: on Windows in the console's code page, each
// character it lacks replaced by '?', never cut.
void files_say(const char* text);

// Whether writes to `stream` can find its reader gone (a FIFO or a socket).
bool files_is_pipe(std::FILE* stream);

// Around writes to such a stream: a reader gone is then the write's EPIPE, a write failure
// of that output like any other, instead of a SIGPIPE that would end the whole process (which
// the tool would take for its own standard output's reader gone). A hold returns what it
// changed, for its release to undo; holds may nest, each released in reverse order.
struct files_pipe_held {
    bool blocked_before; // SIGPIPE was blocked already: the release leaves it so
    bool pending_before; // one was waiting already: the release leaves it waiting
};
files_pipe_held files_pipe_hold();
void files_pipe_release(const files_pipe_held& held);
