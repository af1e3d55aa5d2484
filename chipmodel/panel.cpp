#include "panel.h"

#include "output_file.h"
#include "panel_draw.h"
#include "replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct panel_file {
    const char* setting;
    bool on;
    bool reported; // a failure has been reported already
    char path[output_path_max];
    char temp[output_path_max + 4];
};

panel_file svg = {"", false, false, {}, {}};
panel_file text = {"", false, false, {}, {}};
char picture[panel_draw_max];

void report(panel_file* file, const char* doing, const char* path) {
    if (file->reported)
        return;
    file->reported = true;
    std::fprintf(stderr, "%s: cannot %s %s (%s): %s\n", output_program(), doing, path,
                 file->setting, std::strerror(errno));
}

// Writes the new version beside the file and puts it in place. Returns false after a message.
bool rewrite(panel_file* file, bool as_svg) {
    if (!file->on)
        return true;
    std::FILE* out = std::fopen(file->temp, "wb");
    if (out == nullptr) {
        report(file, "open", file->temp);
        return false;
    }
    // The picture is whole in memory: unbuffered, it goes out in one write.
    std::setvbuf(out, nullptr, _IONBF, 0);
    size_t length = as_svg ? panel_draw_svg(picture) : panel_draw_text(picture);
    std::fwrite(picture, 1, length, out);
    bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (std::fclose(out) != 0)
        written = false;
    if (!written) {
        report(file, "write", file->temp);
        std::remove(file->temp);
        return false;
    }
    if (!replace_file(file->temp, file->path)) {
        report(file, "replace", file->path);
        std::remove(file->temp);
        return false;
    }
    return true;
}

bool turn_on(panel_file* file, const char* label, const char* path) {
    file->setting = label;
    file->on = false;
    file->reported = false;
    if (path == nullptr || *path == '\0')
        return true;
    size_t length = std::strlen(path);
    if (length >= sizeof file->path) {
        std::fprintf(stderr, "%s: cannot open %s (%s): path longer than %d bytes\n",
                     output_program(), path, file->setting, output_path_max - 1);
        return false;
    }
    std::memcpy(file->path, path, length + 1);
    std::memcpy(file->temp, path, length);
    std::memcpy(file->temp + length, ".tmp", 5);
    file->on = true;
    return true;
}

} // namespace

bool panel_open(const char* svg_label, const char* svg_path, const char* text_label,
                const char* text_path) {
    if (!turn_on(&svg, svg_label, svg_path) || !turn_on(&text, text_label, text_path)) {
        panel_close();
        return false;
    }
    if (!rewrite(&svg, true) || !rewrite(&text, false)) {
        panel_close();
        return false;
    }
    return true;
}

void panel_update() {
    rewrite(&svg, true);
    rewrite(&text, false);
}

void panel_close() {
    svg.on = false;
    text.on = false;
}
