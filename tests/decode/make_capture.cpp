// Hand-made captures of the chip's three lines, for faults the tool never makes.
//
//   make_capture SCENARIO --vcd FILE [--access FILE]
//
// writes the scenario's line states as a VCD in the virtual chip's layout (signals CE, CL, DI in
// scope lc75824, 1 ns time scale, a closing stamp after the last state) and, with --access, as
// the virtual chip's access log (one "out 0x0378" per state). The transfers are the tests' own
// statement of the wire protocol (tests/common/wire_protocol.h), not the tool's code, so that the
// decoder is checked against something it was not written from.
#include "tests/common/wire_protocol.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Short names for the hand-made states of the scenarios.
constexpr uint8_t DI = wire::di, CL = wire::cl, CE = wire::ce;
constexpr uint64_t step_ns = 1000; // per state unless a state says otherwise

struct line_state {
    uint8_t lines;
    uint64_t ns; // how long the lines stay so
};

struct wires {
    std::vector<line_state> states;
    uint8_t lines = 0; // the last state's
};

void put(wires& w, uint8_t lines, uint64_t ns = step_ns) {
    w.lines = lines;
    w.states.push_back({lines, ns});
}

void bits(wires& w, uint64_t value, int count, uint8_t ce) {
    for (uint8_t lines : wire::serial_bits(value, count, ce))
        put(w, lines);
}

// A transfer's fields and pace; the defaults make a clean zone-0 transfer.
struct frame_fields {
    uint64_t display = 0;
    uint8_t fixed = 0;
    uint8_t control = 0x20;
    uint8_t dd = 0;
    uint8_t address = wire::chip_address;
    int bits = wire::transfer_bit_count; // clocked in after the address, 0 past the 64th
    uint64_t high_ns = step_ns;          // the pace of those bits
    uint64_t setup_ns = step_ns;
};

void frame(wires& w, const frame_fields& f) {
    uint64_t word = wire::transfer_bits(f.display, f.fixed, f.control, f.dd);
    wire::transfer_states t = wire::transfer({f.address, word, f.bits}, w.lines & DI);
    size_t paced_end = t.first_bit + 3 * static_cast<size_t>(f.bits);
    for (size_t i = 0; i < t.lines.size(); ++i) {
        // A bit's states: DI set before the clock rises, the clock high, the clock low again.
        const uint64_t pace[] = {f.setup_ns, f.high_ns, step_ns};
        bool paced = i >= t.first_bit && i < paced_end;
        put(w, t.lines[i], paced ? pace[(i - t.first_bit) % 3] : step_ns);
    }
}

void scenario_anomalies(wires& w) {
    frame(w, {.display = 0xFF << 8});        // clean
    frame(w, {.bits = 63});                  // bit count not 64
    frame(w, {.address = 0x42});             // address not 0x41
    frame(w, {.display = 0x5A, .fixed = 2}); // fixed bits not 0
    frame(w, {.control = 0x21});             // control bits wrong (bit 0)
    frame(w, {.control = 0x10, .dd = 2});    // control bits wrong (DD 2, not 0)
    // DI changes while CL is high, in the middle of the display bits.
    put(w, 0);
    bits(w, 0x41, 8, 0);
    put(w, CE);
    bits(w, 0, 10, CE);
    put(w, CE | CL);
    put(w, CE | CL | DI);
    put(w, CE);
    bits(w, uint64_t{0x20} << 54 >> 11, 53, CE);
    put(w, 0);
    // CE falls while CL is high, in the clock pulse of the 64th bit.
    put(w, 0);
    bits(w, 0x41, 8, 0);
    put(w, CE);
    bits(w, uint64_t{0x20} << 54, 63, CE);
    put(w, CE);
    put(w, CE | CL);
    put(w, CL);
    put(w, 0);
    frame(w, {.display = 1, .control = 0, .dd = 1}); // clean, zone 1
}

// A clean frame whose CE comes 30 ns before the first CL rise and goes 30 ns after the last,
// with DI set 20 ns before the first rise.
void tight_frame(wires& w) {
    uint64_t word = uint64_t{0x20} << 54 | 1;
    uint8_t first = word & 1;
    put(w, 0);
    bits(w, 0x41, 8, 0);
    put(w, CE, 10);
    put(w, CE | first, 20);
    put(w, CE | first | CL);
    put(w, CE | first);
    bits(w, word >> 1, 62, CE);
    put(w, CE);
    put(w, CE | CL, 15);
    put(w, CE, 15);
    put(w, 0);
}

void scenario_timing(wires& w) {
    frame(w, {.display = 0x0F});                  // 1000 ns everywhere
    frame(w, {.display = 0xF0, .high_ns = 40});   // CL high 40 ns in every bit
    frame(w, {.display = 0x3C, .setup_ns = 100}); // DI set 100 ns before each CL rise
    tight_frame(w);
}

void scenario_unfinished(wires& w) {
    frame(w, {});
    put(w, 0);
    bits(w, 0x41, 8, 0);
    put(w, CE);
    bits(w, 0xAB, 20, CE);
}

void scenario_glitch(wires& w) {
    frame(w, {.display = 0x81});
    // The same frame with one short spike on CL between two bits: one bit too many.
    put(w, 0);
    bits(w, 0x41, 8, 0);
    put(w, CE);
    bits(w, 0x81, 30, CE);
    put(w, CE | CL, 1);
    put(w, CE);
    bits(w, (uint64_t{0x20} << 54) >> 30, 34, CE);
    put(w, 0);
}

struct scenario {
    const char* name;
    void (*make)(wires&);
};

// In the order the usage message lists them.
const scenario scenarios[] = {
    {"anomalies", scenario_anomalies},
    {"glitch", scenario_glitch},
    {"timing", scenario_timing},
    {"unfinished", scenario_unfinished},
};

const char vcd_header[] = "$comment hand-made capture $end\n"
                          "$timescale 1ns $end\n"
                          "$scope module lc75824 $end\n"
                          "$var wire 1 ! CE $end\n"
                          "$var wire 1 \" CL $end\n"
                          "$var wire 1 # DI $end\n"
                          "$upscope $end\n"
                          "$enddefinitions $end\n"
                          "#0\n"
                          "$dumpvars\n"
                          "0!\n"
                          "0\"\n"
                          "0#\n"
                          "$end\n";

struct signal_code {
    uint8_t line;
    char code;
};
// The order of a time stamp's changes.
const signal_code codes[] = {{DI, '#'}, {CL, '"'}, {CE, '!'}};

std::string vcd_of(const std::vector<line_state>& states) {
    std::string out = vcd_header;
    uint64_t time = step_ns;
    uint8_t last = 0;
    for (const line_state& s : states) {
        out += '#' + std::to_string(time) + '\n';
        for (const signal_code& c : codes) {
            if ((s.lines ^ last) & c.line) {
                out += s.lines & c.line ? '1' : '0';
                out += c.code;
                out += '\n';
            }
        }
        last = s.lines;
        time += s.ns;
    }
    out += '#' + std::to_string(time) + '\n';
    return out;
}

std::string access_log_of(const std::vector<line_state>& states) {
    std::string out;
    char line[32];
    for (const line_state& s : states) {
        std::snprintf(line, sizeof line, "out 0x0378 0x%04x\n", s.lines);
        out += line;
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "make_capture: cannot open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "make_capture: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int usage(const char* problem) {
    std::fprintf(stderr, "make_capture: %s\nusage: make_capture {", problem);
    for (const scenario& s : scenarios)
        std::fprintf(stderr, "%s%s", &s == scenarios ? "" : ",", s.name);
    std::fprintf(stderr, "} --vcd FILE [--access FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const scenario* chosen = nullptr;
    std::string vcd, access;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string* value = nullptr;
        for (auto [option, target] : {std::pair{"--vcd", &vcd}, std::pair{"--access", &access}}) {
            std::string_view name = option;
            if (arg == name) {
                if (i + 1 == argc)
                    return usage("an option without its file");
                *target = argv[++i];
                value = target;
            } else if (arg.starts_with(name) && arg.substr(name.size()).starts_with('=')) {
                *target = arg.substr(name.size() + 1);
                value = target;
            }
        }
        if (value != nullptr)
            continue;
        if (arg.starts_with('-') || chosen != nullptr)
            return usage("unexpected argument");
        for (const scenario& s : scenarios) {
            if (arg == s.name)
                chosen = &s;
        }
        if (chosen == nullptr)
            return usage("no such scenario");
    }
    if (chosen == nullptr || vcd.empty())
        return usage("a scenario and --vcd are needed");
    wires w;
    chosen->make(w);
    if (!write_file(vcd, vcd_of(w.states)))
        return 1;
    if (!access.empty() && !write_file(access, access_log_of(w.states)))
        return 1;
    return 0;
}
