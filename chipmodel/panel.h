// The panel: the chip's 4 x 52 display memory and its control fields as a picture (SVG) and
// as text, each rewritten in full after every latch. A new version is written beside the file
// ("<file>.tmp") and then put in its place, so a viewer never reads a half-written panel; a
// device, FIFO or terminal is written in place instead (outputs/files.h).
//
// The cells are labelled by what the wires carry, block DD 0..3 and display bit D1..D52, not
// by any glass layout (panel_draw.h has the pictures' layout).
#pragma once

// Turns the panel on with either file or both (a null or empty path leaves one off), writing
// nothing yet. Each label names its output in messages. Returns false after a message on
// standard error.
bool panel_open(const char* svg_label, const char* svg_path, const char* text_label,
                const char* text_path);

// Writes the power-on panel, once every output of the run is open.
void panel_start();

// Rewrites the panel from the chip's state. A failure is reported once on standard error.
void panel_update();

void panel_close();
