/*
 * Draws the chip's state into one shared picture buffer and writes it to up to two outputs, the
 * SVG first and then the text. Opening decides for each output whether it is written in place or
 * through a temporary file and a rename; from then on a rewrite goes by the flags and names stored
 * at that point. Once an output is off, later rewrites skip it while the other carries on.
 */
#include "panel.h"

#include "outputs/files.h"
#include "outputs/output_file.h"
#include "panel_draw.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Reads errno, so a caller that cleans up after a failure must restore the reason before calling.
void fail(panel_file* file, const char* doing, const char* path) {
    output_report(&file->out, doing, path, errno);
    file->on = false;
}

void rewrite_in_place(panel_file* file, const char* picture, size_t length) {
    output_write(&file->out, picture, length);
    output_check(&file->out, true);
    // A null stream after the check means the output is off, so the panel stops drawing for it.
    if (file->out.stream == nullptr)
        file->on = false;
}

void rewrite_renamed(panel_file* file, const char* picture, size_t length) {
    std::FILE* out = files_create(file->temp);
    if (out == nullptr) {
        fail(file, "open", file->temp);
        return;
    }
    // The picture is whole in memory: unbuffered, it goes out in one write.
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::fwrite(picture, 1, length, out);
    bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // Saved at once, because fclose and files_remove may both change errno before the report.
    int reason = errno;
    // Closing can fail too, but its reason counts only if the write had succeeded: the first error
    // is the one reported.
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

void rewrite(panel_file* file, char* picture, bool as_svg, const chip_memory& memory) {
    if (!file->on)
        return;
    // Both files draw into the same buffer, so each picture is written out before the next is
    // drawn.
    size_t length = as_svg ? panel_draw_svg(picture, memory) : panel_draw_text(picture, memory);
    if (file->in_place)
        rewrite_in_place(file, picture, length);
    else
        rewrite_renamed(file, picture, length);
}

// Opens what a rewrite needs, writing nothing yet: the file itself when it is written in
// place, else a trial of the temporary file beside it, so that an unwritable folder refuses the
// load rather than failing at the first latch.
bool turn_on(panel_file* file, output_registry* outputs, const char* label, const char* path) {
    file->on = false;
    file->in_place = false;
    if (path == nullptr || *path == '\0')
        return true;
    output_register(outputs, &file->out, label, path);
    if (file->out.path[0] == '\0')
        return false; // too long, said already
    files_kind kind = files_missing;
    if (!files_kind_of(path, &kind, file->place, sizeof file->place)) {
        output_report(&file->out, "open", path, errno);
        return false;
    }
    if (kind == files_special) {
        if (!output_open(outputs, &file->out, label, path, false))
            return false;
        file->in_place = true;
        file->on = true;
        return true;
    }
    size_t length = std::strlen(file->place);
    std::memcpy(file->temp, file->place, length);
    // Five bytes bring the terminator along. temp is four bytes larger than place, so even the
    // longest name that place can hold fits.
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

bool panel_open(panel* panels, output_registry* outputs, const char* svg_label,
                const char* svg_path, const char* text_label, const char* text_path,
                panel_policy policy) {
    panels->policy = policy;
    // When the SVG is refused, the text file is not tried. When only the text is refused, the SVG
    // stays on until panel_close.
    bool opened = turn_on(&panels->svg, outputs, svg_label, svg_path) &&
                  turn_on(&panels->text, outputs, text_label, text_path);
    panels->stale = panels->svg.on || panels->text.on;
    return opened;
}

void panel_start(panel* panels, const chip_memory& memory) {
    if (panels->policy == panel_policy::each_latch)
        panel_update(panels, memory);
}

void panel_update(panel* panels, const chip_memory& memory) {
    rewrite(&panels->svg, panels->picture, true, memory);
    rewrite(&panels->text, panels->picture, false, memory);
    panels->stale = false;
}

void panel_finish(panel* panels, const chip_memory& memory) {
    // Under each_latch this still writes a panel if the run ends before panel_start.
    if (panels->stale)
        panel_update(panels, memory);
    panel_close(panels);
}

void panel_close(panel* panels) {
    for (panel_file* file : {&panels->svg, &panels->text}) {
        // A renamed output holds no stream between rewrites, so only one written in place has
        // something to close.
        if (file->in_place)
            output_close(&file->out);
        file->on = false;
        file->in_place = false;
    }
    panels->stale = false;
}
