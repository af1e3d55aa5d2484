#include "panel.h"

#include "outputs/files.h"
#include "outputs/output_file.h"
#include "panel_draw.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A panel is written one of two ways, chosen at load from what its name is (files.h):
//   renamed: a regular file or a new name; each version goes to "<place>.tmp" and is renamed
//            over <place>, the file itself through any links;
//   in place: a device, FIFO or terminal; each version is written to it whole, in one write.
struct panel_file {
    output_file out; // the name and any failure; the stream when written in place
    bool on;
    bool in_place;
    char place[output_path_max];
    char temp[output_path_max + 4];
};

panel_file svg = {};
panel_file text = {};
char picture[panel_draw_max];

void fail(panel_file* file, const char* doing, const char* path) {
    output_report(&file->out, doing, path, errno);
    file->on = false;
}

void rewrite_in_place(panel_file* file, size_t length) {
    output_write(&file->out, picture, length);
    output_check(&file->out, true);
    if (file->out.stream == nullptr)
        file->on = false;
}

void rewrite_renamed(panel_file* file, size_t length) {
    std::FILE* out = files_create(file->temp);
    if (out == nullptr) {
        fail(file, "open", file->temp);
        return;
    }
    // The picture is whole in memory: unbuffered, it goes out in one write.
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::fwrite(picture, 1, length, out);
    bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    int reason = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        files_remove(file->temp);
        errno = reason;
        fail(file, "write", file->temp);
        return;
    }
    if (!files_replace(file->temp, file->place)) {
        reason = errno;
        files_remove(file->temp);
        errno = reason;
        fail(file, "replace", file->out.path);
    }
}

void rewrite(panel_file* file, bool as_svg) {
    if (!file->on)
        return;
    size_t length = as_svg ? panel_draw_svg(picture) : panel_draw_text(picture);
    if (file->in_place)
        rewrite_in_place(file, length);
    else
        rewrite_renamed(file, length);
}

// Opens what a rewrite needs, writing nothing yet: the file itself when it is written in
// place, else a trial of the temporary file beside it, so that an unwritable folder refuses the
// load rather than failing at the first latch.
bool turn_on(panel_file* file, const char* label, const char* path) {
    file->on = false;
    file->in_place = false;
    if (path == nullptr || *path == '\0')
        return true;
    output_register(&file->out, label, path);
    if (file->out.path[0] == '\0')
        return false; // too long, said already
    files_kind kind = files_missing;
    if (!files_kind_of(path, &kind, file->place, sizeof file->place)) {
        output_report(&file->out, "open", path, errno);
        return false;
    }
    if (kind == files_special) {
        if (!output_open(&file->out, label, path, false))
            return false;
        file->in_place = true;
        file->on = true;
        return true;
    }
    size_t length = std::strlen(file->place);
    std::memcpy(file->temp, file->place, length);
    std::memcpy(file->temp + length, ".tmp", 5);
    std::FILE* trial = files_create(file->temp);
    if (trial == nullptr) {
        // The user's name: the temporary file is ours.
        output_report(&file->out, "open", path, errno);
        return false;
    }
    std::fclose(trial);
    files_remove(file->temp);
    file->on = true;
    return true;
}

} // namespace

bool panel_open(const char* svg_label, const char* svg_path, const char* text_label,
                const char* text_path) {
    return turn_on(&svg, svg_label, svg_path) && turn_on(&text, text_label, text_path);
}

void panel_start() {
    rewrite(&svg, true);
    rewrite(&text, false);
}

void panel_update() {
    rewrite(&svg, true);
    rewrite(&text, false);
}

void panel_close() {
    if (svg.in_place)
        output_close(&svg.out);
    if (text.in_place)
        output_close(&text.out);
    svg.on = false;
    text.on = false;
    svg.in_place = false;
    text.in_place = false;
}
