/*
 * Sums up the states of the CE, CL and DI lines and words the messages for a capture in which CE
 * never rose. The feed compares each state with the one before and keeps the counts, the last
 * levels and whether CE was high; the text reads that record. The advice takes nothing from it,
 * only the header, the channel choice and the inversion mask.
 */
#include "line_activity.h"

#include "portmap/port_map.h"

namespace {

// "CL changed 12 times", "DI changed once", "DI never changed (high throughout)".
std::string changes_text(const char* name, uint64_t changes, bool high) {
    std::string text = name;
    // With no change, the last level was the level throughout, so the caller can pass the final
    // state's.
    if (changes == 0)
        return text + " never changed (" + (high ? "high" : "low") + " throughout)";
    if (changes == 1)
        return text + " changed once";
    return text + " changed " + std::to_string(changes) + " times";
}

// "channel 2 (D2)", as the channel options' messages name one; "inverted" after a line taken
// inverted.
std::string channel_text(const capture_header& header, uint32_t channel, bool inverted) {
    std::string text = "channel " + std::to_string(channel);
    // A channel past the header's list, or with an empty name, is given by number alone.
    if (channel < header.channels.size() && !header.channels[channel].empty())
        text += " (" + header.channels[channel] + ")";
    return inverted ? text + " inverted" : text;
}

} // namespace

void line_activity_feed(line_activity* activity, uint8_t lines) {
    // The first state has none before it to compare with, so a line that starts high is not
    // counted as a change.
    if (activity->seen) {
        // Going from CL and DI high to DI alone leaves just CL's bit, so only cl_changes grows.
        uint8_t changed = static_cast<uint8_t>(activity->last ^ lines);
        activity->cl_changes += (changed & chip_line_cl) != 0 ? 1 : 0;
        activity->di_changes += (changed & chip_line_di) != 0 ? 1 : 0;
    }
    activity->seen = true;
    activity->ce_high = activity->ce_high || (lines & chip_line_ce) != 0;
    activity->last = lines;
}

std::string line_activity_text(const line_activity& activity, bool writes) {
    if (!activity.seen)
        return writes ? "CE never rose: no data-register write of the trace reached the chip"
                      : "CE never rose: the capture holds no state of the lines";
    return "CE never rose; " +
           changes_text("CL", activity.cl_changes, (activity.last & chip_line_cl) != 0) + "; " +
           changes_text("DI", activity.di_changes, (activity.last & chip_line_di) != 0);
}

std::string line_activity_advice(const capture_header& header, const capture_lines& lines,
                                 uint8_t inverted) {
    if (header.wired)
        return "check that the trace covers a session of the tool that sent a transfer (CE on " +
               channel_text(header, lines.ce, (inverted & chip_line_ce) != 0) + ")";
    return "check the channels (CE on " +
           channel_text(header, lines.ce, (inverted & chip_line_ce) != 0) + ", CL on " +
           channel_text(header, lines.cl, (inverted & chip_line_cl) != 0) + ", DI on " +
           channel_text(header, lines.di, (inverted & chip_line_di) != 0) +
           ": --ce, --cl, --di), the trigger (the capture must run while the tool sends: see "
           "--run) and the probes' ground";
}
