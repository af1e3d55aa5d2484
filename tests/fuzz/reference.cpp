#include "reference.h"

#include "tests/common/operator_texts.h"
#include "tests/common/transfer_lines.h"

#include <climits>
#include <cstdio>

namespace {

using namespace operator_texts;

const char utf16_refusal[] = "lc75824-test: the input is UTF-16";

constexpr int end_entry = 200;

enum class entry { number, refused, end, utf16 };

// The session being worked out, and how far into the input it has read.
struct model {
    const uint8_t* input;
    size_t size;
    size_t pos = 0;
    reference_session* s;
    bool start_seen = false;
    bool holds_stop = false; // the last entry was a number stopped by a byte of the input
    // Console state.
    int choice = 1;
    int zone = 0;
    int value = 0;
    uint8_t buffer[8] = {};
    // Transfer state: DI as the last line change left it, and the control byte.
    uint8_t di = 0;
    uint8_t control = 0;
};

bool blank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// A refused entry takes the rest of its line, the line feed included, from the character that
// stopped it on.
entry refuse(model& m, size_t p) {
    while (p < m.size && m.input[p] != '\n')
        ++p;
    m.pos = p < m.size ? p + 1 : p;
    m.holds_stop = false;
    return entry::refused;
}

// Only the very start of the input counts, and it is looked at when the first entry is read.
bool utf16_start(model& m) {
    if (m.start_seen)
        return false;
    m.start_seen = true;
    const uint8_t* d = m.input;
    if (m.size >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF)
        m.pos = 3;
    return m.size >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF));
}

entry next_entry(model& m, int* target) {
    m.holds_stop = false;
    if (utf16_start(m))
        return entry::utf16;
    while (m.pos < m.size && blank(m.input[m.pos]))
        ++m.pos;
    if (m.pos == m.size)
        return entry::end;
    size_t p = m.pos;
    bool negative = m.input[p] == '-';
    if (m.input[p] == '+' || m.input[p] == '-')
        ++p;
    size_t first = p;
    while (p < m.size && digit(m.input[p]))
        ++p;
    if (p == first)
        return refuse(m, p);
    // Leading zeros do not count; more than ten digits that do is out of range for any int.
    while (first + 1 < p && m.input[first] == '0')
        ++first;
    if (p - first > 10)
        return refuse(m, p);
    long long magnitude = 0;
    for (size_t i = first; i < p; ++i)
        magnitude = magnitude * 10 + (m.input[i] - '0');
    long long number = negative ? -magnitude : magnitude;
    if (number < INT_MIN || number > INT_MAX)
        return refuse(m, p);
    *target = static_cast<int>(number);
    m.pos = p; // what stopped the number stays for the next entry
    m.holds_stop = p < m.size;
    return entry::number;
}

void text(model& m, const char* t) {
    m.s->out += t;
}

void status_and_menu(model& m) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "LED Zone %x, Valeur: ", m.zone & 0xFF);
    for (uint8_t byte : m.buffer)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%x ", byte);
    m.s->out += line;
    m.s->out += '\n';
    m.s->out += menu_text;
}

// The transfer's line changes, each written to the port and echoed as one digit, with how much
// of the input had been read by then.
void send(model& m, const transfer_lines& t) {
    reference_session& s = *m.s;
    for (uint8_t lines : t.writes) {
        if (s.marks.empty() || s.marks.back().consumed != static_cast<long>(m.pos) ||
            s.marks.back().may_hold != m.holds_stop)
            s.marks.push_back({s.writes.size(), static_cast<long>(m.pos), m.holds_stop});
        s.writes.push_back(lines);
        const char echo[2] = {static_cast<char>('0' + lines), ' '};
        s.out.append(echo, 2);
    }
    m.di = static_cast<uint8_t>(t.writes.back() & wire::di);
}

void frame(model& m, const uint8_t data[8], uint8_t dd) {
    transfer_lines t = data_transfer(data, dd, m.control, m.di);
    send(m, t);
    m.s->transfers.push_back({t.received, dd != 0 && (dd & 3) == 0});
}

void configure(model& m, uint8_t port_count, bool osc_stop) {
    m.control = static_cast<uint8_t>(port_count * 2 | 0x20 | (osc_stop ? 0x80 : 0));
    transfer_lines t = configuration_transfer(m.control);
    send(m, t);
    m.s->transfers.push_back({t.received, false});
}

// Prints the prompt and reads an entry, again after each refusal. False at the end of input.
bool ask(model& m, const char* prompt, int* target) {
    for (;;) {
        text(m, prompt);
        switch (next_entry(m, target)) {
        case entry::number: return true;
        case entry::refused: break;
        default: return false;
        }
    }
}

bool fixed_ports(model& m) {
    if (!ask(m, port_count_prompt, &m.choice))
        return false;
    do {
        if (!ask(m, value_prompt, &m.value))
            return false;
        configure(m, static_cast<uint8_t>(m.choice), false);
        m.buffer[0] = static_cast<uint8_t>(m.value);
        frame(m, m.buffer, 0);
    } while (m.value != end_entry);
    return true;
}

bool segment_byte(model& m) {
    if (!ask(m, index_prompt, &m.choice) || !ask(m, byte_value_prompt, &m.value))
        return false;
    if (m.choice < 0 || m.choice > 7)
        return true;
    m.buffer[m.choice] = static_cast<uint8_t>(m.value);
    frame(m, m.buffer, static_cast<uint8_t>(m.zone));
    return true;
}

// False when the input ended during the command.
bool command(model& m) {
    switch (m.choice) {
    case 1: configure(m, 0, false); return true;
    case 2: configure(m, 0, true); return true;
    case 3: return fixed_ports(m);
    case 4: return ask(m, zone_prompt, &m.zone);
    case 5: return segment_byte(m);
    default: return true;
    }
}

} // namespace

bool reference_kinds_differ(const uint8_t* input, size_t size) {
    reference_session unused;
    model m{input, size, 0, &unused};
    return utf16_start(m);
}

void reference_session_of(const uint8_t* input, size_t size, input_kind kind,
                          reference_session* session) {
    session->out.clear();
    session->writes.clear();
    session->marks.clear();
    session->transfers.clear();
    session->status = 0;
    session->port_used = true;
    session->err_start.clear();
    model m{input, size, 0, session};
    if (kind == input_kind::file && utf16_start(m)) {
        // Refused before the port is touched: nothing shown, nothing sent.
        session->err_start = utf16_refusal;
        session->status = 1;
        session->port_used = false;
        return;
    }
    m.start_seen = false; // to the console's entry reading, the start is still unread
    m.pos = 0;
    configure(m, 0, false);
    while (m.choice != end_entry) {
        status_and_menu(m);
        entry e = next_entry(m, &m.choice);
        if (e == entry::utf16) {
            // Every other byte of such a text is 0: it is refused whole, and said so.
            session->err_start = utf16_refusal;
            session->status = 1;
            break;
        }
        if (e == entry::refused)
            continue;
        if (e == entry::end || !command(m))
            break;
    }
    for (const reference_transfer& t : session->transfers)
        if (t.control_bits_wrong)
            session->err_start = "inpout32: virtual chip: ";
}
