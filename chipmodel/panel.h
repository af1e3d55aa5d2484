// The panel: the chip's 4 x 52 display memory and its control fields as a picture (SVG) and
// as text, each rewritten in full after every latch. A new version is written beside the file
// ("<file>.tmp") and then put in its place, so a viewer never reads a half-written panel; a
// device, FIFO or terminal is written in place instead (outputs/files.h).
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

// One run's panels, and the picture a rewrite draws into.
struct panel {
    panel_file svg;
    panel_file text;
    char picture[panel_draw_max];
};

// Turns the panel on with either file or both (a null or empty path leaves one off), registered
// in `outputs`, writing nothing yet. Each label names its output in messages. Returns false
// after a message on standard error.
bool panel_open(panel* panels, output_registry* outputs, const char* svg_label,
                const char* svg_path, const char* text_label, const char* text_path);

// Writes the power-on panel, once every output of the run is open.
void panel_start(panel* panels, const chip_memory& memory);

// Rewrites the panel from the chip's state. A failure is reported once on standard error.
void panel_update(panel* panels, const chip_memory& memory);

void panel_close(panel* panels);
