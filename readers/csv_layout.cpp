#include "csv_layout.h"

#include "sample_rate.h"
#include "wide.h"

#include <algorithm>
#include <string_view>

namespace {

// A line's first bytes are enough for what the head says; the rest is counted, not kept, so
// that a long line costs no memory and still counts as one line.
constexpr size_t line_kept = 1 << 16;
// Lines of comments before the captions or the data, and data rows measured for a time step.
constexpr int preamble_lines_max = 1000;
constexpr int timed_rows_max = 10000;

struct head_line {
    std::string text;  // without its line end, cut at line_kept bytes
    size_t separators; // in the whole line (in the kept bytes for a longer separator)
};

bool next_line(std::FILE* file, const std::string& separator, head_line* line) {
    line->text.clear();
    line->separators = 0;
    bool any = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line->text.size() < line_kept)
            line->text.push_back(static_cast<char>(c));
        if (separator.size() == 1 && c == separator[0])
            ++line->separators;
    }
    if (!line->text.empty() && line->text.back() == '\r')
        line->text.pop_back();
    if (separator.size() > 1)
        for (size_t at = line->text.find(separator); at != std::string::npos;
             at = line->text.find(separator, at + separator.size()))
            ++line->separators;
    return any;
}

const std::string* given_value(const std::vector<sigrok_option>& given, const char* key) {
    for (const sigrok_option& option : given)
        if (option.key == key)
            return &option.value;
    return nullptr;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + separator.size();
    }
}

// "0", "1", "-2.5", "1e-9": a row of such fields is data, not captions.
bool is_number(std::string_view text) {
    text = csv_trimmed(text);
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    bool digits = false;
    size_t i = 0;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'); ++i)
        digits = digits || text[i] != '.';
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        size_t exponent = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        digits = i > exponent;
    }
    return digits && i == text.size();
}

// "nanoseconds": a time column's caption, as the count of its units in a second; 0 for a
// caption that names no unit ("Time" with label=channel, "samples" below 1 kHz or so). The
// analysers write seconds: "Time [s]" (Logic 2), "Time[s]" (Logic 1.x), "Time(s)" (DSView).
uint64_t units_per_second(std::string_view caption) {
    static const struct {
        const char* name;
        uint64_t per_second;
    } units[] = {{"seconds", 1},
                 {"milliseconds", 1000},
                 {"microseconds", 1000000},
                 {"nanoseconds", 1000000000},
                 {"picoseconds", 1000000000000},
                 {"femtoseconds", 1000000000000000},
                 {"Time [s]", 1},
                 {"Time[s]", 1},
                 {"Time(s)", 1}};
    caption = csv_trimmed(caption);
    for (const auto& unit : units)
        if (caption == unit.name)
            return unit.per_second;
    return 0;
}

bool is_sample_number_caption(std::string_view caption) {
    return csv_trimmed(caption) == "Sample Number";
}

bool is_time_caption(std::string_view caption) {
    caption = csv_trimmed(caption);
    return units_per_second(caption) != 0 || caption == "samples" || caption == "Time" ||
           is_sample_number_caption(caption);
}

// "; Channels (3/3): CE, CL, DI": the names listed, or none for another comment.
std::vector<std::string> listed_channels(std::string_view comment) {
    comment = csv_trimmed(comment);
    if (!comment.starts_with("Channels ("))
        return {};
    size_t list = comment.find("): ");
    if (list == std::string_view::npos)
        return {};
    return split(std::string(comment.substr(list + 3)), ", ");
}

// "; Samplerate: 1.5 kHz": the rate, 0 for another comment.
uint64_t commented_rate(std::string_view comment) {
    comment = csv_trimmed(comment);
    // sigrok's, then DSView's "; Sample rate: 10 MHz".
    std::string rate;
    for (std::string_view tag : {"Samplerate: ", "Sample rate: "})
        if (comment.starts_with(tag))
            rate = comment.substr(tag.size());
    if (rate.empty())
        return 0;
    size_t space = rate.find(' ');
    if (space != std::string::npos)
        rate.erase(space, 1);
    uint64_t hz = 0;
    return parse_rate(rate, &hz) ? hz : 0;
}

// The roundest rate that `steps` samples across `span` time units allow. sigrok-cli writes
// row n's time as n times the period cut to whole units, so each step may be up to one unit
// short: the stamps of a 24 MHz capture in nanoseconds (41, 82, 123, ...) give 24 MHz, not
// 24.39 MHz.
uint64_t rate_of_steps(uint64_t steps, uint64_t span, uint64_t per_second) {
    wide samples = wide{steps} * per_second;
    wide low = samples / (span + steps) + 1;
    wide high = samples / (span > 1 ? span - 1 : span);
    for (wide scale = 1000000000000000000u; scale >= 1; scale /= 10) {
        wide candidate = (low + scale - 1) / scale * scale;
        if (candidate <= high && candidate != 0)
            return candidate > UINT64_MAX ? 0 : static_cast<uint64_t>(candidate);
    }
    return 0;
}

// The time step of the rows that follow, from their first fields, as a rate; 0 when they hold
// fewer than two time stamps, any that is not a whole number, or steps that differ by more
// than the one unit a cut time stamp may lose (rows on change, not one a sample).
uint64_t rate_of_rows(std::FILE* file, const std::string& separator, uint64_t per_second,
                      const std::string& first_row) {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t steps = 0;
    uint64_t step_min = UINT64_MAX;
    uint64_t step_max = 0;
    head_line line{first_row, 0};
    for (int row = 0; row < timed_rows_max; ++row) {
        if (row > 0 && !next_line(file, separator, &line))
            break;
        std::string_view stamp = csv_trimmed(std::string_view(line.text).substr(
            0, std::min(line.text.size(), line.text.find(separator))));
        uint64_t value = 0;
        if (stamp.empty() || stamp.size() > 18 ||
            stamp.find_first_not_of("0123456789") != std::string_view::npos)
            return 0;
        for (char c : stamp)
            value = value * 10 + static_cast<uint64_t>(c - '0');
        if (row == 0)
            first = value;
        else if (value <= last)
            return 0;
        else {
            ++steps;
            step_min = std::min(step_min, value - last);
            step_max = std::max(step_max, value - last);
        }
        last = value;
    }
    if (steps != 0 && step_max - step_min > 1)
        return 0;
    return steps == 0 ? 0 : rate_of_steps(steps, last - first, per_second);
}

void add(csv_layout* layout, const std::vector<sigrok_option>& given, const char* key,
         const std::string& value) {
    if (given_value(given, key) == nullptr)
        layout->options.push_back({key, value});
}

// What the comments before the captions or the first row say, and that line.
struct preamble {
    std::vector<std::string> listed; // the Channels comment's names
    uint64_t rate;                   // 0: none told
    uint64_t lines;                  // read, the captions or first row included
    bool found;                      // the captions or the first row (else no data)
    head_line line;                  // that line
};

// The lines up to the first that is neither blank nor a comment.
preamble read_preamble(std::FILE* file, const std::string& separator, const std::string& leader) {
    preamble head{};
    while (head.lines < preamble_lines_max && next_line(file, separator, &head.line)) {
        ++head.lines;
        std::string_view text = csv_trimmed(head.line.text);
        if (text.empty())
            continue;
        if (text.starts_with(leader)) {
            text.remove_prefix(leader.size());
            if (std::vector<std::string> names = listed_channels(text); !names.empty())
                head.listed = names;
            if (uint64_t hz = commented_rate(text); hz != 0)
                head.rate = hz;
            continue;
        }
        // libsigrok would take this line for the captions.
        static const char meta[] = "META samplerate: ";
        if (text.starts_with(meta)) {
            uint64_t hz = 0;
            if (parse_rate(std::string(text.substr(sizeof meta - 1)), &hz))
                head.rate = hz;
            continue;
        }
        head.found = true;
        break;
    }
    return head;
}

// The user's options that say themselves which columns hold what.
bool columns_given(const std::vector<sigrok_option>& given) {
    for (const char* key : {"column_formats", "first_column", "single_column", "logic_channels"})
        if (given_value(given, key) != nullptr)
            return true;
    return false;
}

// Whether the first column is time: a time caption, or, without captions, a column more than
// the Channels comment lists.
bool time_column(const csv_layout& layout, const std::vector<std::string>& fields, bool captions,
                 const preamble& head) {
    if (layout.columns < 2)
        return false;
    if (captions)
        return is_time_caption(fields[0]);
    // Without captions, a first field that no logic channel holds (Logic 1.x: "0.000000000").
    return head.listed.size() + 1 == layout.columns ||
           (csv_trimmed(fields[0]) != "0" && csv_trimmed(fields[0]) != "1");
}

// The channels' names when the captions give none of their own ("logic", or no captions): the
// Channels comment's, or else the channel numbers, which select the same channels.
void name_channels(csv_layout* layout, const std::vector<std::string>& fields, bool captions,
                   bool timed, const std::vector<std::string>& listed) {
    for (size_t i = timed ? 1 : 0; captions && i < fields.size(); ++i)
        if (csv_trimmed(fields[i]) != "logic")
            return;
    size_t logic = layout->columns - (timed ? 1 : 0);
    if (listed.size() == logic) {
        layout->names = listed;
        return;
    }
    for (size_t i = 0; i < logic; ++i)
        layout->names.push_back(std::to_string(i));
}

} // namespace

bool csv_layout_read(std::FILE* file, const std::vector<sigrok_option>& given, csv_layout* layout,
                     std::string* error) {
    const std::string* separator_given = given_value(given, "column_separator");
    const std::string* leader_given = given_value(given, "comment_leader");
    layout->separator = separator_given != nullptr ? *separator_given : ",";
    layout->leader = leader_given != nullptr ? *leader_given : ";";
    const std::string& leader = layout->leader;
    layout->options.clear();
    layout->names.clear();
    layout->columns = 0;
    layout->start_line = 0;
    layout->captions = false;
    layout->caption_fields.clear();
    layout->time = csv_layout::time_column::none;
    layout->per_second = 0;
    layout->rate = 0;
    if (layout->separator.empty() || leader.empty())
        return true; // libsigrok refuses them itself

    preamble head = read_preamble(file, layout->separator, leader);
    if (!head.found)
        return true; // no data: libsigrok says so
    layout->columns = head.line.separators + 1;
    if (layout->columns > csv_channels_max) {
        *error = std::to_string(layout->columns) + " columns; an analyser has at most " +
                 std::to_string(csv_channels_max) + " channels";
        return false;
    }
    std::vector<std::string> fields = split(head.line.text, layout->separator);
    bool captions = !std::all_of(fields.begin(), fields.end(), is_number);
    layout->start_line = head.lines;
    layout->captions = captions;
    if (captions)
        for (const std::string& field : fields)
            layout->caption_fields.emplace_back(csv_trimmed(field));
    add(layout, given, "start_line", std::to_string(head.lines));
    if (!captions)
        add(layout, given, "header", "false");

    bool own_columns = columns_given(given);
    bool timed = !own_columns && time_column(*layout, fields, captions, head);
    if (timed)
        add(layout, given, "column_formats", "-,*l");
    uint64_t rate = head.rate;
    uint64_t per_second = timed ? (captions ? units_per_second(fields[0]) : 1) : 0;
    if (timed) {
        using kind = csv_layout::time_column;
        layout->time = per_second != 0                                   ? kind::units
                       : captions && is_sample_number_caption(fields[0]) ? kind::sample_number
                                                                         : kind::rows;
        layout->per_second = per_second;
    }
    if (rate == 0 && per_second != 0 && captions && next_line(file, layout->separator, &head.line))
        rate = rate_of_rows(file, layout->separator, per_second, head.line.text);
    if (rate != 0)
        add(layout, given, "samplerate", std::to_string(rate));
    const std::string* rate_given = given_value(given, "samplerate");
    uint64_t user_rate = 0;
    layout->rate = rate_given != nullptr && parse_rate(*rate_given, &user_rate) ? user_rate : rate;
    if (!own_columns)
        name_channels(layout, fields, captions, timed, head.listed);
    return true;
}

std::string_view csv_trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
