// The decoder's own reader of CSV captures, in every layout csv_layout.h knows: sigrok-cli's
// and PulseView's samples (a row a sample, or rows on change with a time column), the
// analysers' exports (Logic 2, Logic 1.x, DSView: rows on change, time in seconds), and any
// CSV whose first column is time.
//
// Channels: a caption "Channel N" or "N" is the analyser's channel N wherever its column
// stands; other captions take their column's place among the channels (the first channel
// column is 0) unless an analyser's number holds it, else the lowest number free. Without
// captions, names come from the "; Channels" comment, else they are the numbers.
//
// Positions: without a time column (or one whose unit the caption does not say) the row
// number from 0, as sample numbers. With one, the row's time less the first row's, rounded to
// the nearest sample where the file or the user tells a rate (so a file of a row a sample
// numbers its rows), else to the nearest step of the column's own unit but never coarser than
// a nanosecond (time stamps, 1 ns each): "5.218737249999999" s is 5218737250 ns. Sample Number
// columns count samples. The last row is the capture's end, so a file of rows on change that
// repeats the last state at the capture's end time lasts until then.
//
// A sink that surveys (decode/capture.h) is given every logic channel, and asked what next
// whenever a row comes at a later position.
//
// Rows are read in place from large blocks: no allocation per row or field; sigrok's rows of a
// digit a channel are checked and compared a machine word at a time (csv_plain_rows.h).
#pragma once

#include "capture_input.h"
#include "decode/capture.h"
#include "sigrok_option.h"

#include <string>
#include <vector>

// The options csv_read takes (samplerate, column_separator, comment_leader); libsigrok's CSV
// input reads a file given any other.
bool csv_reader_takes(const std::vector<sigrok_option>& options);

// `input` into `sink`. Returns false with "<name>:<line>: ..." in `error` for a row it cannot
// read (what came before has been reported and the capture ended there), or "<name>: ..." for
// a file without rows or one it cannot read.
bool csv_read(capture_input* input, const std::vector<sigrok_option>& options, capture_sink* sink,
              std::string* error);
