// The panel: the chip's 4 x 52 display memory and its control fields as a picture (SVG) and
// as text, each rewritten in full when its policy says (after every latch, or when asked and at
// the end). A new version is written beside the file ("<file>.tmp") and then put in its place,
// so a viewer never reads a half-written panel; a device, FIFO or terminal is written in place
// instead (outputs/files.h).
//
// The cells are labelled by what the wires carry, block DD 0..3 and display bit D1..D52, not
// by any glass layout (panel_draw.h has the pictures' layout).
#pragma once

#include "chip.h"
#include "outputs/output_file.h"
#include "panel_draw.h"

// One panel file, written one of two ways, chosen at open from what its name is (files.h):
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

// When the panels are written. Either way the last version shows the display memory at the end.
enum class panel_policy {
    // The power-on panel at the start, then a new version after every latch: for a viewer who
    // watches the file while a session runs (the virtual chip).
    each_latch,
    // Only when its user asks (panel_update) and at the end: a rewrite costs a file's creation
    // and renaming, far more than a transfer's decoding, so a decoder writes once for a file and
    // at most a few times a second for a live capture.
    on_demand,
};

// One run's panels, and the picture a rewrite draws into.
struct panel {
    panel_file svg;
    panel_file text;
    panel_policy policy;
    bool stale; // the panels on do not show the display memory: a latch since the last version,
                // or none written yet
    char picture[panel_draw_max];
};

// Turns the panel on with either file or both (a null or empty path leaves one off), registered
// in `outputs`, writing nothing yet. Each label names its output in messages. Returns false
// after a message on standard error.
bool panel_open(panel* panels, output_registry* outputs, const char* svg_label,
                const char* svg_path, const char* text_label, const char* text_path,
                panel_policy policy);

// Once every output of the run is open: writes the power-on panel under each_latch.
void panel_start(panel* panels, const chip_memory& memory);

// Rewrites the panel from the chip's state (and it is no longer stale). A failure is reported
// once on standard error.
void panel_update(panel* panels, const chip_memory& memory);

// True when a panel is on and does not show the display memory yet.
inline bool panel_stale(const panel& panels) {
    return panels.stale;
}

// A latch changed the display memory: a new version under each_latch, else the panels are stale.
inline void panel_latched(panel* panels, const chip_memory& memory) {
    if (panels->policy == panel_policy::each_latch)
        panel_update(panels, memory);
    else
        panels->stale = panels->svg.on || panels->text.on;
}

// Ends the run's panels; under on_demand, a stale panel is written first.
void panel_finish(panel* panels, const chip_memory& memory);

// Closes the panels unwritten (a run abandoned).
void panel_close(panel* panels);
