// The panel's two pictures of the chip's state, drawn into memory: SVG and text.
//
// SVG: a grid of 4 rows (DD 0..3) by 52 cells (D1..D52), each a rect with id "dd<DD>-d<bit>",
// class "lit" or "dark" and a tooltip naming it; the row's bytes beside it; the control fields
// below. Text: one row per DD, '#' lit and '.' dark, D1 first, a space after every 8 bits, then
// the row as the bytes that carry it (byte i holds D(8i+1) in bit 0; the last, D49..D52, is one
// hex digit); the control fields below.
#pragma once

#include "chip.h"

#include <cstddef>

// Room for either picture.
constexpr size_t panel_draw_max = 48 * 1024;

// Draws the chip's state `memory` into `out` (panel_draw_max bytes); returns the length.
size_t panel_draw_svg(char* out, const chip_memory& memory);
size_t panel_draw_text(char* out, const chip_memory& memory);
