/*
 * Turns what the user typed for the three lines into channel numbers of a capture.
 * channel_choice_parse splits a leading "~" from the text. channel_map_resolve then takes, for
 * each line, the capture's own wiring or passes a name to find, which reads digits as a channel
 * number and gives other text to named to search for. Channels with an empty name are passed over
 * by both lookups, and a failure returns false with its reason in `error`.
 */
#include "channels.h"

#include <string_view>
#include <vector>

namespace {

bool is_number(const std::string& text) {
    // Nine digits at most keep the value within 32 bits; a longer run of digits is looked up as a
    // name instead.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Unnamed channels are skipped but still counted, so the numbers shown are the ones find accepts:
// "A", "", "B" gives "0 A, 2 B".
std::string listing(const capture_header& header) {
    std::string text;
    for (size_t i = 0; i < header.channels.size(); ++i) {
        if (header.channels[i].empty())
            continue;
        if (!text.empty())
            text += ", ";
        // Tested only when another named channel is still to come, so "..." means that something
        // was left out. The last entry added may take the text past 300.
        if (text.size() > 300) {
            text += "...";
            break;
        }
        text += std::to_string(i) + " " + header.channels[i];
    }
    return text.empty() ? "none" : text;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same(std::string_view a, std::string_view b, bool any_case) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(any_case && lower(a[i]) == lower(b[i])))
            return false;
    return true;
}

// `name` is the channel's whole name, or its last parts after a scope's dot ("CE",
// "lc75824.CE" for "top.lc75824.CE").
bool names(const std::string& channel, const std::string& name, bool any_case, bool whole) {
    if (whole)
        return same(channel, name, any_case);
    // The strict size test keeps the index of the dot from going below zero. For "top.CE" and "CE"
    // the index is 6 - 2 - 1 = 3, the dot; "topCE" has a "p" there and does not match.
    return channel.size() > name.size() && channel[channel.size() - name.size() - 1] == '.' &&
           same(std::string_view(channel).substr(channel.size() - name.size()), name, any_case);
}

// "lpt [2]" as VCD writes a bit select apart from its name is the channel "lpt[2]".
std::string without_spaces(const std::string& name) {
    std::string text;
    for (char c : name)
        if (c != ' ' && c != '\t')
            text.push_back(c);
    return text;
}

// The channels `name` means: exactly its name, then the last part of a scope path, then the
// same without regard to case (GHDL writes "ce").
std::vector<uint32_t> named(const std::string& name, const capture_header& header) {
    std::vector<uint32_t> found;
    // Four passes, strictest first: whole name, scope suffix, then both again in any case. The
    // first pass that finds something ends the search, so a channel "CE" hides "top.CE" and no
    // channel is returned twice. Channels found in the same pass are all returned, which is how
    // find sees an ambiguous name.
    for (bool any_case : {false, true}) {
        for (bool whole : {true, false}) {
            for (size_t i = 0; i < header.channels.size(); ++i)
                if (!header.channels[i].empty() && names(header.channels[i], name, any_case, whole))
                    found.push_back(static_cast<uint32_t>(i));
            if (!found.empty())
                return found;
        }
    }
    return found;
}

// "top.a.CE, top.b.CE", the channels a name fits.
std::string candidates(const capture_header& header, const std::vector<uint32_t>& found) {
    std::string text;
    for (size_t i = 0; i < found.size(); ++i) {
        if (i == 8) {
            text += ", ...";
            break;
        }
        if (i > 0)
            text += ", ";
        text += std::to_string(found[i]) + " " + header.channels[found[i]];
    }
    return text;
}

// Finds `name`; returns false with the reason. A number always means the channel of that
// number, whatever the channels are called ("0" may well be another channel's name).
bool find(const std::string& name, const char* option, const capture_header& header,
          uint32_t* channel, std::string* error) {
    if (is_number(name)) {
        unsigned long number = std::stoul(name);
        // A number that is out of range or belongs to an unnamed channel is an error here; it does
        // not fall back to a search by name.
        if (number < header.channels.size() && !header.channels[number].empty()) {
            *channel = static_cast<uint32_t>(number);
            return true;
        }
        *error = std::string(option) + " " + name +
                 ": no channel with that number (channels: " + listing(header) + ")";
        return false;
    }
    std::vector<uint32_t> found = named(name, header);
    // The spaces are taken out of the typed name, not out of the channels' names, and only after
    // the name as typed found nothing. The second search is skipped when it would repeat the first
    // or have no text left to look for.
    std::string compact = without_spaces(name);
    if (found.empty() && !compact.empty() && compact != name)
        found = named(compact, header);
    if (found.size() == 1) {
        *channel = found[0];
        return true;
    }
    if (found.size() > 1) {
        *error = std::string(option) + " " + name + ": several channels have that name (" +
                 candidates(header, found) + "); give more of its scope path (such as " +
                 header.channels[found[0]] + ") or its number";
        return false;
    }
    *error = std::string(option) + " " + name +
             ": no channel of that name (channels: " + listing(header) + ")";
    return false;
}

} // namespace

bool channel_named(const std::string& name, const capture_header& header) {
    // True for an ambiguous name too: channel_map_resolve is then the one to refuse it and list
    // the candidates.
    return !named(name, header).empty();
}

bool channel_choice_parse(const std::string& text, channel_choice* choice, std::string* error) {
    // Only the first "~" is taken off: "~~D5" is the inverted channel "~D5". A lone "~" leaves no
    // name and is refused, with `choice` already overwritten.
    choice->inverted = !text.empty() && text[0] == '~';
    choice->name = choice->inverted ? text.substr(1) : text;
    if (choice->name.empty()) {
        *error = "expected a channel name or number, such as D5, 3 or ~D5";
        return false;
    }
    return true;
}

bool channel_map_resolve(const channel_map& map, const capture_header& header, capture_lines* lines,
                         uint8_t* inverted, std::string* error) {
    struct line_entry {
        const channel_choice* choice;
        const char* option;
        const char* own_name;
        uint32_t wired;
        uint32_t* channel;
        uint8_t bit;
    };
    // Each entry points into `lines`, so find stores its result there directly. A failure at a
    // later line therefore leaves the earlier ones filled in.
    const line_entry entries[3] = {
        {&map.ce, "--ce", "CE", header.wiring.ce, &lines->ce, chip_line_ce},
        {&map.cl, "--cl", "CL", header.wiring.cl, &lines->cl, chip_line_cl},
        {&map.di, "--di", "DI", header.wiring.di, &lines->di, chip_line_di},
    };
    *inverted = 0;
    for (const line_entry& entry : entries) {
        // Wiring serves only a line the user left unnamed; a typed name wins over it, and a "~"
        // still applies to a wired line.
        if (entry.choice->name.empty() && header.wired) {
            *entry.channel = entry.wired;
        } else {
            // The two arms differ in kind, so the conditional yields a temporary string; binding
            // it to a const reference keeps it alive to the end of the block.
            const std::string& name =
                entry.choice->name.empty() ? std::string(entry.own_name) : entry.choice->name;
            if (!find(name, entry.option, header, entry.channel, error))
                return false;
        }
        if (entry.choice->inverted)
            *inverted |= entry.bit;
    }
    // Compares channel numbers once all three are known, since different texts can reach one
    // channel: "3" and "D3" when channel 3 is called D3. The pairs are CE-CL, CE-DI and CL-DI.
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (*entries[a].channel == *entries[b].channel) {
                uint32_t channel = *entries[a].channel;
                *error =
                    std::string(entries[a].option) + " and " + entries[b].option +
                    " are both channel " + std::to_string(channel) +
                    (header.channels[channel].empty() ? "" : " (" + header.channels[channel] + ")");
                return false;
            }
        }
    }
    return true;
}
