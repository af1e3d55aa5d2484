#include "csv_reader.h"

#include "csv_layout.h"
#include "csv_plain_rows.h"
#include "csv_time.h"
#include "numbers.h"
#include "quoted.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// Rows are read from blocks of this size; a line must fit in one. The first block is smaller,
// so that a small file costs no large allocation; a file that fills it gets the large one.
constexpr size_t block_size = 1 << 20;
constexpr size_t first_block_size = 1 << 14;
constexpr uint8_t no_line = 0;
constexpr uint32_t no_column = UINT32_MAX;

// "Channel 5" or "5": the analyser's channel 5; -1 for another caption.
long analyser_number(std::string_view caption) {
    if (caption.starts_with("Channel "))
        caption.remove_prefix(8);
    if (caption.empty() || caption.size() > 3 ||
        caption.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    long number = std::stol(std::string(caption));
    return number < static_cast<long>(csv_channels_max) ? number : -1;
}

// The channels' names by number, and the column of each number.
void number_channels(const csv_layout& layout, size_t first, std::vector<std::string>* names,
                     std::vector<uint32_t>* column_of) {
    size_t logic = layout.columns - first;
    names->clear();
    column_of->clear();
    auto place = [&](size_t number, size_t column, std::string name) {
        if (names->size() <= number) {
            names->resize(number + 1);
            column_of->resize(number + 1, no_column);
        }
        (*names)[number] = std::move(name);
        (*column_of)[number] = static_cast<uint32_t>(column);
    };
    if (!layout.names.empty() || !layout.captions) {
        for (size_t i = 0; i < logic; ++i)
            place(i, first + i, i < layout.names.size() ? layout.names[i] : std::to_string(i));
        return;
    }
    // The captions as read (a line past the layout's 64 KiB may hold fewer than its columns).
    auto caption_of = [&](size_t column) {
        return column < layout.caption_fields.size() ? layout.caption_fields[column]
                                                     : std::string();
    };
    std::vector<bool> numbered(logic, false);
    std::vector<bool> taken;
    auto take = [&](size_t number) {
        if (taken.size() <= number)
            taken.resize(number + 1, false);
        taken[number] = true;
    };
    auto is_taken = [&](size_t number) { return number < taken.size() && taken[number]; };
    for (size_t i = 0; i < logic; ++i) {
        const std::string caption = caption_of(first + i);
        long number = analyser_number(caption);
        if (number >= 0 && !is_taken(static_cast<size_t>(number))) {
            take(static_cast<size_t>(number));
            place(static_cast<size_t>(number), first + i, caption);
            numbered[i] = true;
        }
    }
    size_t free_number = 0;
    for (size_t i = 0; i < logic; ++i) {
        if (numbered[i])
            continue;
        size_t number = i;
        if (is_taken(number)) {
            while (is_taken(free_number))
                ++free_number;
            number = free_number;
        }
        take(number);
        place(number, first + i, caption_of(first + i));
    }
}

// The state at the last row's position, given when a later position comes, and the state
// last given.
struct csv_reading_state {
    bool pending;
    uint64_t pending_at;
    uint8_t pending_lines;
    bool given;
    uint8_t given_lines;
};

struct csv_reading {
    const char* name;
    capture_sink* sink;
    const csv_layout* layout;
    std::string* error;
    uint64_t line; // the line being read, from 1
    uint64_t rows; // data rows read
    bool begun;    // the header is given
    bool refused;  // the sink cannot follow the capture, or stopped the reading
    bool timed;    // positions from the time column
    uint64_t grid; // positions a second, for a time column in units
    size_t columns;
    char separator;                      // when it is one byte
    std::vector<uint8_t> line_of_column; // the chip line a column carries, or no_line
    std::vector<uint32_t> column_of;     // by channel number: its column, or no_column
    capture_lines wanted;                // what begin() named
    csv_attoseconds first;               // the first row's position, absolute
    csv_attoseconds previous;
    csv_reading_state state;
    // Surveying: every column's level in the row read, at the pending position, and as last
    // reported (by column; 0 for the time column).
    bool surveying;
    std::vector<uint8_t> row_levels;
    std::vector<uint8_t> pending_levels;
    std::vector<uint8_t> given_levels;
    // The rows of one digit a field, once one is read (size 0 before), and room for two rows'
    // levels; whether the line read ended in CR LF.
    csv_plain_rows plain;
    std::vector<uint64_t> plain_levels;
    bool line_cr;
};

bool fault(csv_reading* r, const std::string& message) {
    *r->error = std::string(r->name) + ":" + std::to_string(r->line) + ": " + message;
    return false;
}

capture_header header_of(const csv_reading& r, std::vector<uint32_t>* column_of) {
    const csv_layout& layout = *r.layout;
    capture_header header{};
    number_channels(layout, layout.time != csv_layout::time_column::none ? 1 : 0, &header.channels,
                    column_of);
    bool units = layout.time == csv_layout::time_column::units;
    header.unit = units && layout.rate == 0 ? capture_unit::time : capture_unit::samples;
    header.period_num = layout.rate != 0 || units ? 1 : 0;
    header.period_den = layout.rate != 0 ? layout.rate : units ? r.grid : 1;
    return header;
}

// The three lines the sink names are followed from here on; false when it named a channel it
// was not given.
bool follow(csv_reading* r, const capture_lines& wanted) {
    const std::vector<uint32_t>& column_of = r->column_of;
    for (uint32_t channel : {wanted.ce, wanted.cl, wanted.di})
        if (channel >= column_of.size() || column_of[channel] == no_column)
            return false;
    r->line_of_column.assign(r->columns, no_line);
    r->line_of_column[column_of[wanted.ce]] |= chip_line_ce;
    r->line_of_column[column_of[wanted.cl]] |= chip_line_cl;
    r->line_of_column[column_of[wanted.di]] |= chip_line_di;
    return true;
}

// The lines' state in a row of levels by column.
uint8_t lines_of(const csv_reading& r, const std::vector<uint8_t>& levels) {
    uint8_t lines = 0;
    for (size_t column = 0; column < r.columns; ++column)
        if (levels[column] != 0)
            lines |= r.line_of_column[column];
    return lines;
}

// What the sink does next: go on surveying, follow the lines it names (their state the one the
// survey last reported), or stop. False when the reading ends here.
bool ask_next(csv_reading* r) {
    capture_lines wanted = r->wanted;
    capture_next next = r->sink->next(&wanted);
    if (next == capture_next::survey) {
        if (!r->surveying) {
            r->surveying = true;
            r->row_levels.assign(r->columns, 0);
            r->pending_levels.assign(r->columns, 0);
            r->line_of_column.assign(r->columns, no_line);
        }
        return true;
    }
    if (next == capture_next::stop || !follow(r, wanted)) {
        r->refused = true;
        return false;
    }
    if (r->plain.size != 0)
        csv_plain_rows_follow(&r->plain, r->line_of_column);
    if (r->surveying) {
        r->surveying = false;
        r->state.given = true;
        r->state.given_lines = lines_of(*r, r->given_levels);
    }
    return true;
}

bool begin(csv_reading* r) {
    r->begun = true;
    capture_lines wanted{};
    if (!r->sink->begin(header_of(*r, &r->column_of), &wanted)) {
        r->refused = true;
        return false;
    }
    r->wanted = wanted;
    return ask_next(r);
}

// Where the next field ends: at the separator or the line's end.
const char* field_end(const csv_reading& r, const char* at, const char* end) {
    if (r.separator != 0) {
        const void* found = std::memchr(at, r.separator, static_cast<size_t>(end - at));
        return found != nullptr ? static_cast<const char*>(found) : end;
    }
    std::string_view rest(at, static_cast<size_t>(end - at));
    size_t found = rest.find(r.layout->separator);
    return found == std::string_view::npos ? end : at + found;
}

size_t separator_size(const csv_reading& r) {
    return r.separator != 0 ? 1 : r.layout->separator.size();
}

// A sample number: "-12" or "12", up to 18 digits.
bool parse_sample_number(std::string_view text, csv_attoseconds* value) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    uint64_t number = 0;
    if (!parse_decimal(text, &number, 18))
        return false;
    csv_attoseconds wide = number;
    *value = negative ? -wide : wide;
    return true;
}

// Up to 18 digits and nothing else.
bool whole_units(std::string_view text, csv_attoseconds* value) {
    uint64_t number = 0;
    if (!parse_decimal(text, &number, 18))
        return false;
    *value = number;
    return true;
}

// The row's position from its time field.
bool position_of(csv_reading* r, std::string_view field, uint64_t* position) {
    const csv_layout& layout = *r->layout;
    csv_attoseconds at = 0;
    if (layout.time == csv_layout::time_column::sample_number) {
        if (!parse_sample_number(field, &at))
            return fault(r, "expected a sample number of at most 18 digits in the first column, "
                            "not " +
                                quoted(field, 40));
    } else if (layout.per_second == r->grid && whole_units(field, &at)) {
        // A whole number of the grid's own steps (sigrok's nanoseconds at 1 GHz): as it is.
    } else {
        csv_attoseconds time = 0;
        if (!csv_time_parse(field, layout.per_second, &time))
            return fault(r, "expected a time in the first column (such as 0.000001250, 1.25e-06 "
                            "or 2026-01-30T14:06:09.197352115+00:00), not " +
                                quoted(field, 40));
        at = csv_time_steps(time, r->grid);
    }
    if (r->rows == 0)
        r->first = at;
    else if (at < r->previous)
        return fault(r, "the time " + quoted(field, 40) +
                            " goes back from the row before; expected times in order");
    r->previous = at;
    csv_attoseconds from_first = at - r->first;
    if (from_first > static_cast<csv_attoseconds>(UINT64_MAX) - 1)
        return fault(r, "the time " + quoted(field, 40) +
                            " is too far from the first row's; expected at most 2^64 steps");
    *position = static_cast<uint64_t>(from_first);
    return true;
}

// Surveying: the channels whose level at the pending position differs from the one last
// reported (all of them at the first), in the order of their numbers.
void give_pending_levels(csv_reading* r) {
    bool first = r->given_levels.empty();
    if (first)
        r->given_levels.assign(r->columns, 0);
    for (size_t channel = 0; channel < r->column_of.size(); ++channel) {
        uint32_t column = r->column_of[channel];
        if (column == no_column)
            continue;
        uint8_t level = r->pending_levels[column];
        if (first || level != r->given_levels[column])
            r->sink->channel_change(r->state.pending_at, static_cast<uint32_t>(channel),
                                    level != 0);
    }
    r->given_levels = r->pending_levels;
}

void give_pending(csv_reading* r) {
    if (r->state.pending && r->surveying) {
        give_pending_levels(r);
    } else if (r->state.pending &&
               (!r->state.given || r->state.pending_lines != r->state.given_lines)) {
        r->sink->change(r->state.pending_at, r->state.pending_lines);
        r->state.given = true;
        r->state.given_lines = r->state.pending_lines;
    }
    r->state.pending = false;
}

// Surveying, a row's levels at `position`: those of the row before are given when a later
// position comes, and the sink asked what comes next.
bool survey_row(csv_reading* r, uint64_t position) {
    if (r->state.pending && position != r->state.pending_at) {
        give_pending(r);
        if (!ask_next(r))
            return false;
        if (!r->surveying) {
            r->state.pending_lines = lines_of(*r, r->row_levels);
            r->state.pending = true;
            r->state.pending_at = position;
            return true;
        }
    }
    r->pending_levels.swap(r->row_levels);
    r->state.pending = true;
    r->state.pending_at = position;
    return true;
}

// A row's fields: the lines' state in `lines`, the time field in `time`, every channel's level
// in row_levels when surveying. False at a row it cannot read.
bool read_fields(csv_reading* r, const char* at, const char* end, uint8_t* lines,
                 std::string_view* time) {
    size_t first_logic = r->layout->time != csv_layout::time_column::none ? 1 : 0;
    uint8_t* levels = r->surveying ? r->row_levels.data() : nullptr;
    for (size_t column = 0; column < r->columns; ++column) {
        if (column > 0) {
            if (at == end)
                return fault(r, "expected " + std::to_string(r->columns) + " fields, found " +
                                    std::to_string(column));
            at += separator_size(*r);
        }
        // The common field: one digit, then the separator or the line's end.
        if (column >= first_logic && r->separator != 0 && at < end &&
            (at[0] == '0' || at[0] == '1') && (at + 1 == end || at[1] == r->separator)) {
            if (at[0] == '1')
                *lines |= r->line_of_column[column];
            if (levels != nullptr)
                levels[column] = at[0] == '1';
            ++at;
            continue;
        }
        const char* stop = field_end(*r, at, end);
        std::string_view field = csv_trimmed(std::string_view(at, static_cast<size_t>(stop - at)));
        at = stop;
        if (column < first_logic) {
            *time = field;
        } else if (field == "1" || field == "0") {
            if (field == "1")
                *lines |= r->line_of_column[column];
            if (levels != nullptr)
                levels[column] = field == "1";
        } else if (field.find('\0') != std::string_view::npos) {
            return fault(r, "a NUL byte in column " + std::to_string(column + 1) +
                                "; expected 0 or 1 (is it text?)");
        } else {
            return fault(r, "expected 0 or 1 in column " + std::to_string(column + 1) + ", not " +
                                quoted(field, 40));
        }
    }
    if (at != end)
        return fault(r, "expected " + std::to_string(r->columns) + " fields, found more");
    return true;
}

// After a row of one digit a field and one-byte separators, as sigrok writes samples ("0,1,1",
// or "41,0,1,1" after a time field), those that follow are read a word at a time
// (read_plain_rows). Not where a row of digits could be a comment, or a digit a separator.
void arm_plain_rows(csv_reading* r, const char* at, const char* end) {
    char separator = r->separator;
    char leader = r->layout->leader[0];
    if (separator == 0 || separator == '0' || separator == '1' || leader == '0' || leader == '1')
        return;
    size_t first = r->layout->time != csv_layout::time_column::none ? 1 : 0;
    if (first > 0) {
        at = static_cast<const char*>(std::memchr(at, separator, static_cast<size_t>(end - at)));
        if (at == nullptr)
            return;
    }
    if (static_cast<size_t>(end - at) != 2 * (r->columns - first) - (first > 0 ? 0 : 1))
        return;
    r->plain = csv_plain_rows_make(r->columns, first, separator, r->line_cr, r->line_of_column);
    r->plain_levels.assign(2 * r->plain.words, 0);
}

// One data row: its fields, then its state at its position.
bool read_row(csv_reading* r, const char* at, const char* end) {
    if (!r->begun && !begin(r))
        return false;
    uint8_t lines = 0;
    std::string_view time;
    if (!read_fields(r, at, end, &lines, &time))
        return false;
    uint64_t position = r->rows;
    if (r->timed && !position_of(r, time, &position))
        return false;
    ++r->rows;
    if (r->surveying) {
        if (!survey_row(r, position))
            return false;
        if (r->plain.size == 0)
            arm_plain_rows(r, at, end);
        return true;
    }
    if (r->state.pending && position != r->state.pending_at)
        give_pending(r);
    r->state.pending = true;
    r->state.pending_at = position;
    r->state.pending_lines = lines;
    if (r->plain.size == 0)
        arm_plain_rows(r, at, end);
    return true;
}

// The rows of one digit a field from `at` on, as many as follow whole before `end`: each
// checked and compared with the one before a word at a time, the lines' state worked out only
// for a row that differs. Returns where the first other line starts. `words_known` is the
// rows' words when the compiler is to know them (1), else 0.
template <size_t words_known>
const char* read_plain_rows(csv_reading* r, const char* at, const char* end) {
    const size_t size = r->plain.size;
    csv_plain_scan<words_known> scan(r->plain, r->plain_levels.data());
    if (static_cast<size_t>(end - at) < size || !scan.read(at))
        return at;
    if (r->state.pending)
        give_pending(r);
    uint64_t row = r->rows;
    bool first = true;
    do {
        if (!scan.same() || first) {
            uint8_t lines = scan.lines();
            if (lines != r->state.given_lines) {
                r->sink->change(row, lines);
                r->state.given_lines = lines;
            }
            first = false;
        }
        ++row;
        at += size;
    } while (static_cast<size_t>(end - at) >= size && scan.read(at));
    r->line += row - r->rows;
    r->rows = row;
    r->state.pending_at = row - 1;
    return at;
}

// Where the first field of the line at `at` ends: at its separator; null when the line or the
// block ends first. Most time fields are short: a byte at a time for them.
inline const char* first_field_end(const char* at, const char* end, char separator) {
    const char* stop = end - at > 24 ? at + 24 : end;
    for (const char* p = at; p < stop; ++p) {
        if (*p == separator)
            return p;
        if (*p == '\n')
            return nullptr;
    }
    const void* found = std::memchr(stop, separator, static_cast<size_t>(end - stop));
    if (found == nullptr)
        return nullptr;
    const char* past = static_cast<const char*>(found);
    return std::memchr(stop, '\n', static_cast<size_t>(past - stop)) == nullptr ? past : nullptr;
}

// Where the time field of the line at `at` ends, at its separator, for a row of the rows'
// shape after it; null for a line that starts otherwise than with a digit (a comment, spaces, a
// time before the trigger's) or a time with spaces after it: read_line's to read or trim.
inline const char* time_field_end(const csv_reading& r, const char* at, const char* end) {
    if (at == end || *at < '0' || *at > '9')
        return nullptr;
    const char* past = first_field_end(at, end, r.separator);
    if (past == nullptr || static_cast<size_t>(end - past) < r.plain.size || past[-1] == ' ' ||
        past[-1] == '\t')
        return nullptr;
    return past;
}

// The position of the row whose time field is [at, past): `row` where the time column says
// none. False for a time that does not read (a line end in it, a field short), which read_line
// is to refuse at its line.
inline bool time_position(csv_reading* r, const char* at, const char* past, uint64_t row,
                          uint64_t* position) {
    *position = row;
    if (r->timed &&
        !position_of(r, std::string_view(at, static_cast<size_t>(past - at)), position)) {
        r->error->clear();
        return false;
    }
    return true;
}

// The same after a time field ("41,0,1,1"): the state at each position given when a later one
// comes.
template <size_t words_known>
const char* read_timed_rows(csv_reading* r, const char* at, const char* end) {
    csv_plain_scan<words_known> scan(r->plain, r->plain_levels.data());
    uint8_t lines = 0;
    bool first = true;
    // Kept here while the rows go, for the compiler to keep them in registers; read_row's again
    // on the way out.
    uint64_t row = r->rows;
    const uint64_t row_before = row;
    csv_reading_state state = r->state;
    for (;;) {
        uint64_t position = 0;
        const char* past = time_field_end(*r, at, end);
        if (past == nullptr || !scan.read(past) || !time_position(r, at, past, row, &position))
            break;
        ++row;
        if (!scan.same() || first) {
            lines = scan.lines();
            first = false;
        }
        if (state.pending && position != state.pending_at &&
            (!state.given || state.pending_lines != state.given_lines)) {
            r->sink->change(state.pending_at, state.pending_lines);
            state.given = true;
            state.given_lines = state.pending_lines;
        }
        state = {true, position, lines, state.given, state.given_lines};
        at = past + r->plain.size;
    }
    r->line += row - row_before;
    r->rows = row;
    r->state = state;
    return at;
}

// Surveying, the same rows: one like the row before passed over, one that differs given to
// survey_row as read_row gives it, which asks the sink what next; until the sink names its
// lines or stops.
template <size_t words_known>
const char* survey_plain_rows(csv_reading* r, const char* at, const char* end) {
    const csv_plain_rows& rows = r->plain;
    csv_plain_scan<words_known> scan(rows, r->plain_levels.data());
    bool first = true;
    bool passed = false; // rows passed over since the last one given
    uint64_t last = 0;   // the position of the last of them
    while (r->surveying) {
        uint64_t position = r->rows;
        const char* words = rows.after_first ? time_field_end(*r, at, end) : at;
        if (words == nullptr || static_cast<size_t>(end - words) < rows.size || !scan.read(words) ||
            (rows.after_first && !time_position(r, at, words, r->rows, &position)))
            break;
        ++r->line;
        ++r->rows;
        at = words + rows.size;
        if (scan.same() && !first) {
            passed = true;
            last = position;
            continue;
        }
        for (size_t column = rows.after_first ? 1 : 0; column < r->columns; ++column)
            r->row_levels[column] = scan.level(column);
        passed = false;
        first = false;
        if (!survey_row(r, position))
            return at;
    }
    if (passed) {
        // The row given is given, and the last passed over waits with the same levels.
        give_pending(r);
        r->pending_levels = r->given_levels;
        r->state.pending = true;
        r->state.pending_at = last;
    }
    return at;
}

// Returns where the first line that is not such a row starts.
const char* read_plain_rows(csv_reading* r, const char* at, const char* end) {
    if (r->surveying)
        return r->plain.words == 1 ? survey_plain_rows<1>(r, at, end)
                                   : survey_plain_rows<0>(r, at, end);
    if (r->plain.after_first)
        return r->plain.words == 1 ? read_timed_rows<1>(r, at, end)
                                   : read_timed_rows<0>(r, at, end);
    return r->plain.words == 1 ? read_plain_rows<1>(r, at, end) : read_plain_rows<0>(r, at, end);
}

// One line of the file, without its line end.
bool read_line(csv_reading* r, const char* at, size_t length) {
    ++r->line;
    const csv_layout& layout = *r->layout;
    if (r->line < layout.start_line || (r->line == layout.start_line && layout.captions))
        return true;
    r->line_cr = length > 0 && at[length - 1] == '\r';
    if (r->line_cr)
        --length;
    // Most lines are rows that start with a digit: no comment, no blank line.
    if (length > 0 && at[0] >= '0' && at[0] <= '9' && at[0] != layout.leader[0])
        return read_row(r, at, at + length);
    size_t start = 0;
    while (start < length && (at[start] == ' ' || at[start] == '\t'))
        ++start;
    if (start == length ||
        (at[start] == layout.leader[0] &&
         std::string_view(at + start, length - start).starts_with(layout.leader)))
        return true;
    return read_row(r, at, at + length);
}

size_t separators_in(std::string_view text, const std::string& separator) {
    size_t count = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size()))
        ++count;
    return count;
}

// Reads the file's lines in blocks; false at a fault.
bool read_lines(csv_reading* r, std::FILE* file) {
    // Not zeroed: only the bytes read are looked at.
    size_t capacity = first_block_size;
    std::unique_ptr<char[]> block(new char[capacity + csv_plain_slack]);
    size_t have = 0;
    size_t start = 0;
    bool filled = false; // the last read filled the block: more is likely to come
    for (;;) {
        if (start > 0) {
            std::memmove(block.get(), block.get() + start, have - start);
            have -= start;
            start = 0;
        }
        if ((filled || have == capacity) && capacity < block_size) {
            std::unique_ptr<char[]> larger(new char[block_size + csv_plain_slack]);
            std::memcpy(larger.get(), block.get(), have);
            block = std::move(larger);
            capacity = block_size;
        }
        if (have == capacity) {
            ++r->line;
            return fault(r, "a line longer than " + std::to_string(block_size) +
                                " bytes; expected rows of at most " +
                                std::to_string(csv_channels_max) + " fields");
        }
        size_t got = std::fread(block.get() + have, 1, capacity - have, file);
        if (got == 0)
            break;
        have += got;
        filled = have == capacity;
        for (;;) {
            const char* from = block.get() + start;
            if (r->plain.size != 0) {
                from = read_plain_rows(r, from, block.get() + have);
                start = static_cast<size_t>(from - block.get());
                if (r->refused)
                    return true;
            }
            const void* found = std::memchr(from, '\n', have - start);
            if (found == nullptr)
                break;
            size_t length = static_cast<size_t>(static_cast<const char*>(found) - from);
            if (!read_line(r, from, length))
                return false;
            if (r->refused)
                return true;
            start += length + 1;
        }
    }
    if (std::ferror(file)) {
        *r->error = std::string(r->name) + ": " + std::strerror(errno);
        return false;
    }
    std::string_view last(block.get() + start, have - start);
    if (last.empty())
        return true;
    // A last line without its line end: a whole row when it has all its fields.
    if (r->layout->columns == 0 ||
        separators_in(last, r->layout->separator) + 1 != r->layout->columns) {
        ++r->line;
        return fault(r, "the file ends in the middle of this line");
    }
    return read_line(r, last.data(), last.size());
}

} // namespace

bool csv_reader_takes(const std::vector<sigrok_option>& options) {
    for (const sigrok_option& option : options)
        if (option.key != "samplerate" && option.key != "column_separator" &&
            option.key != "comment_leader")
            return false;
    return true;
}

bool csv_read(capture_input* input, const std::vector<sigrok_option>& options, capture_sink* sink,
              std::string* error) {
    csv_layout layout{};
    if (!csv_layout_read(input->file, options, &layout, error)) {
        *error = input->name + ": " + *error;
        return false;
    }
    capture_input_rewind(input, true);
    if (layout.separator.empty() || layout.leader.empty()) {
        *error = input->name + ": an empty column separator or comment leader";
        return false;
    }
    csv_reading r{};
    r.name = input->name.c_str();
    r.sink = sink;
    r.layout = &layout;
    r.error = error;
    r.columns = layout.columns;
    r.separator = layout.separator.size() == 1 ? layout.separator[0] : 0;
    r.timed = layout.time == csv_layout::time_column::units ||
              layout.time == csv_layout::time_column::sample_number;
    uint64_t nanoseconds = 1000000000;
    r.grid = layout.rate != 0                  ? layout.rate
             : layout.per_second > nanoseconds ? layout.per_second
                                               : nanoseconds;
    bool ok = layout.start_line != 0 && read_lines(&r, input->file);
    if (!r.begun) {
        if (ok || error->empty())
            *error = input->name + ": no samples";
        return false;
    }
    if (r.refused)
        return true;
    uint64_t end = r.state.pending_at;
    give_pending(&r);
    sink->end(end, {});
    return ok;
}
