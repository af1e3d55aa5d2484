/*
 * Keeps a list of output streams and confines a failure to the output it struck, so the others go
 * on being written. outputs_begin comes first, because the program name it stores is copied into
 * each output that joins. Outputs then join by being opened, used or registered, and outputs_start
 * empties the files to be replaced, or outputs_abandon undoes the opening. After that a null
 * stream means closed, stopped or never opened, and writing, checking and closing return at once.
 * The first error stays in the output for the closing summary.
 */
#include "output_file.h"

#include "files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool set_path(output_file* out, const char* path) {
    size_t length = std::strlen(path);
    if (length >= sizeof out->path) {
        output_say("%s: cannot open %s (%s): path longer than %d bytes\n", out->program, path,
                   out->setting, output_path_max - 1);
        // reset leaves the path alone, so without this a reused output would keep its earlier
        // name.
        out->path[0] = '\0';
        return false;
    }
    std::memcpy(out->path, path, length + 1);
    return true;
}

// An output already listed keeps its one place, so the final summary names it once.
void add(output_registry* registry, output_file* out) {
    for (int i = 0; i < registry->count; ++i)
        if (registry->outputs[i] == out)
            return;
    if (registry->count < outputs_max)
        registry->outputs[registry->count++] = out;
}

// The previous stream is forgotten, not closed: an output being reused must be closed first.
void reset(const output_registry& registry, output_file* out, const char* setting) {
    out->stream = nullptr;
    out->program = registry.program;
    out->setting = setting;
    out->owned = false;
    out->replace = false;
    out->created = false;
    out->created_path[0] = '\0';
    out->pipe = false;
    out->error = 0;
}

// Held for the writes to an output whose reader may go, so that its going is that output's
// write failure and not the end of the process.
struct pipe_hold {
    bool on;
    files_pipe_held held = {};
    explicit pipe_hold(const output_file* out) : on(out->pipe) {
        if (on)
            held = files_pipe_hold();
    }
    ~pipe_hold() {
        if (on)
            files_pipe_release(held);
    }
    // A copy would release the same hold twice.
    pipe_hold(const pipe_hold&) = delete;
    pipe_hold& operator=(const pipe_hold&) = delete;
};

// Stops an output after a failure: nothing more is written to it.
void stop(output_file* out) {
    // Closing flushes what is still buffered and so can write to the pipe again, hence the hold,
    // which nests inside the caller's. A borrowed stream is only forgotten.
    if (out->owned) {
        pipe_hold hold(out);
        std::fclose(out->stream);
    }
    out->stream = nullptr;
}

} // namespace

void output_say(const char* format, ...) {
    // Formatted whole first, however long, so that a message is never cut.
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The measuring pass uses up `arguments`, so the second pass needs its own copy. A text of 3
    // bytes measures as 3 and gets 4, with the terminator.
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    char* text =
        length >= 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1)) : nullptr;
    if (text != nullptr) {
        std::vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
        files_say(text);
        std::free(text);
    }
    va_end(again);
}

void outputs_begin(output_registry* registry, const char* program) {
    registry->program = program;
    registry->count = 0;
}

bool output_open(output_registry* registry, output_file* out, const char* setting, const char* path,
                 bool append) {
    reset(*registry, out, setting);
    if (!set_path(out, path))
        return false;
    // Listed before the opening, so that outputs_failed also sees an open that failed.
    add(registry, out);
    out->stream =
        files_open(path, append, &out->created, out->created_path, sizeof out->created_path);
    if (out->stream == nullptr) {
        output_report(out, "open", path, errno);
        return false;
    }
    out->owned = true;
    // The old content is still there at this point; outputs_start removes it.
    out->replace = !append;
    out->pipe = files_is_pipe(out->stream);
    // This must precede any other operation on the stream. The buffer is part of `out`, which must
    // therefore stay in place until the stream is closed.
    std::setvbuf(out->stream, out->buffer, _IOFBF, sizeof out->buffer);
    return true;
}

void output_use(output_registry* registry, output_file* out, const char* setting, std::FILE* stream,
                const char* name) {
    reset(*registry, out, setting);
    set_path(out, name);
    out->stream = stream;
    add(registry, out);
}

void output_register(output_registry* registry, output_file* out, const char* setting,
                     const char* path) {
    reset(*registry, out, setting);
    set_path(out, path);
    add(registry, out);
}

void outputs_start(output_registry* registry) {
    for (int i = 0; i < registry->count; ++i) {
        output_file* out = registry->outputs[i];
        if (out->stream != nullptr && out->replace && !files_empty(out->stream)) {
            output_report(out, "empty", out->path, errno);
            stop(out);
        }
    }
}

void outputs_abandon(output_registry* registry) {
    for (int i = 0; i < registry->count; ++i) {
        output_file* out = registry->outputs[i];
        if (out->stream != nullptr && out->owned) {
            // Nothing has been written yet, so the buffer holds nothing to lose.
            std::fclose(out->stream);
        }
        out->stream = nullptr;
        // Closed first, since Windows refuses to remove a file held open this way. A file that
        // existed before is left with its content.
        if (out->created && out->created_path[0] != '\0')
            files_remove(out->created_path);
        out->created = false;
    }
    registry->count = 0;
}

void output_write(output_file* out, const void* data, size_t size) {
    if (out->stream == nullptr)
        return;
    pipe_hold hold(out);
    // Success may only mean that the bytes reached the buffer; a full disk can show up at a later
    // write, check or close.
    if (std::fwrite(data, 1, size, out->stream) != size) {
        output_report(out, "write", out->path, errno);
        stop(out);
    }
}

void output_check(output_file* out, bool flush) {
    if (out->stream == nullptr)
        return;
    pipe_hold hold(out);
    // Without `flush` only failures the stream has already met are seen, not the fate of buffered
    // bytes.
    if ((flush && std::fflush(out->stream) != 0) || std::ferror(out->stream) != 0) {
        output_report(out, "write", out->path, errno);
        stop(out);
    }
}

void output_close(output_file* out) {
    if (out->stream == nullptr)
        return;
    pipe_hold hold(out);
    bool written = std::fflush(out->stream) == 0 && std::ferror(out->stream) == 0;
    if (!written)
        output_report(out, "write", out->path, errno);
    // fclose stands before `written` so that an owned stream is closed even after a failed flush.
    if (out->owned && std::fclose(out->stream) != 0 && written)
        output_report(out, "close", out->path, errno);
    out->stream = nullptr;
}

void output_report(output_file* out, const char* doing, const char* path, int error) {
    if (out->error != 0)
        return;
    // Zero stands for no failure, so an unknown reason is stored as EIO.
    out->error = error != 0 ? error : EIO;
    output_say("%s: cannot %s %s (%s): %s\n", out->program, doing, path, out->setting,
               std::strerror(out->error));
}

bool outputs_failed(const output_registry& registry) {
    for (int i = 0; i < registry.count; ++i)
        if (registry.outputs[i]->error != 0)
            return true;
    return false;
}

// Call it after the outputs are closed, as the last flush can still fail.
void outputs_report_failures(const output_registry& registry) {
    for (int i = 0; i < registry.count; ++i) {
        const output_file* out = registry.outputs[i];
        if (out->error != 0)
            output_say("%s: %s (%s) is incomplete: %s\n", registry.program, out->path, out->setting,
                       std::strerror(out->error));
    }
}
