// Simulators' dumps as they write them, decoded by the built program: the lines as bits of a
// vector, bit-blasted names, GHDL's lower-case names, std_logic values and femtoseconds, a port
// seen in two scopes, unknown values, and a master without delays changing DI at the time stamp
// where CL falls. Each file is written here by a generator of the test's own, from the chip's
// serial protocol alone, beside 8- and 32-bit vectors of other signals as a design has them.
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// How the dump declares and writes the three lines.
enum class style {
    wires,     // three 1-bit wires CE, CL, DI
    vector,    // one "reg 3 lpt [2:0]": CE, CL, DI are bits 2, 1, 0
    blasted,   // three 1-bit wires "lpt [2]", "lpt [1]", "lpt [0]"
    ghdl,      // std_logic "ce", "cl", "di" in tb.dut, lower-case values, 1 fs
    two_scopes // "ce", "cl", "di" in tb and again (other codes) in tb.dut
};

// One capture: how it is written, and what happens on its lines.
struct form {
    const char* name;
    style how;
    bool di_with_clock_fall; // DI changes at the time stamp where CL falls (no delay)
    bool clock_last;         // within such a time stamp, CL's line after DI's
    char start;              // the three lines' value before the first time stamp's changes
    char di_at_rise;         // DI's value at the first data bit's CL rise ('0'/'1' as due)
};

// A state of the three lines at a time stamp, each '0', '1' or an unknown.
struct state {
    uint64_t time;
    char ce, cl, di;
};

// A DD 0 transfer to the chip: address 0x41, display 0x0123456789AB, control byte 0x20.
constexpr uint64_t word = 0x0123456789ABull | uint64_t{0x20} << 54;

// The address bits with CE low, CE's rise, the 64 bits, CE's fall, each bit's DI set with CL
// low: in a state of its own, or with no delay in the state of the previous bit's CL fall.
std::vector<state> transfer_states(const form& f, uint64_t step) {
    std::vector<state> states;
    state now = {0, f.start, f.start, f.start};
    uint64_t t = 0;
    auto at = [&]() {
        now.time = t;
        states.push_back(now);
        t += step;
    };
    at();
    now = {0, '0', '0', '0'};
    at();
    std::string address, data;
    for (int i = 0; i < 8; ++i)
        address += ((0x41 >> i) & 1) != 0 ? '1' : '0';
    for (int i = 0; i < 64; ++i)
        data += ((word >> i) & 1) != 0 ? '1' : '0';
    data[0] = f.di_at_rise;
    auto clock_in = [&](const std::string& bits) {
        for (size_t i = 0; i < bits.size(); ++i) {
            if (!f.di_with_clock_fall || i == 0) {
                now.di = bits[i];
                at();
            }
            now.cl = '1';
            at();
            now.cl = '0';
            if (f.di_with_clock_fall && i + 1 < bits.size())
                now.di = bits[i + 1];
            at();
        }
    };
    clock_in(address);
    now.ce = '1';
    at();
    clock_in(data);
    now.ce = '0';
    at();
    at();
    return states;
}

std::string header(const form& f) {
    std::string text = "$date today $end\n$version a simulator $end\n";
    text += f.how == style::ghdl ? "$timescale 1 fs $end\n" : "$timescale 1ps $end\n";
    text += "$scope module tb $end\n";
    text += "$var reg 8 % count [7:0] $end\n$var wire 32 & address [31:0] $end\n";
    switch (f.how) {
    case style::wires:
        text += "$var wire 1 ! CE $end\n$var wire 1 \" CL $end\n$var wire 1 # DI $end\n";
        break;
    case style::vector: text += "$var reg 3 ! lpt [2:0] $end\n"; break;
    case style::blasted:
        text += "$var wire 1 ! lpt [2] $end\n$var wire 1 \" lpt [1] $end\n"
                "$var wire 1 # lpt [0] $end\n";
        break;
    case style::ghdl:
        text += "$scope module dut $end\n$var reg 1 ! ce $end\n$var reg 1 \" cl $end\n"
                "$var reg 1 # di $end\n$upscope $end\n";
        break;
    case style::two_scopes:
        text += "$var reg 1 ! ce $end\n$var reg 1 \" cl $end\n$var reg 1 # di $end\n"
                "$scope module dut $end\n$var reg 1 ( ce $end\n$var reg 1 ) cl $end\n"
                "$var reg 1 * di $end\n$upscope $end\n";
        break;
    }
    return text + "$upscope $end\n$enddefinitions $end\n";
}

char written(const form& f, char value) {
    // GHDL writes std_logic's U and its other values in lower case; Verilog writes x.
    if (f.how == style::ghdl && value == 'x')
        return 'U';
    return value;
}

std::string dump(const form& f) {
    std::string text = header(f);
    state before = {0, '?', '?', '?'};
    uint64_t count = 0;
    for (const state& s : transfer_states(f, f.how == style::ghdl ? 500000 : 500)) {
        text += "#" + std::to_string(s.time) + "\n";
        if (s.time == 0)
            text += "$dumpvars\n";
        // Other signals change at every step.
        text += "b" + std::string(8, ((count >> 1) & 1) != 0 ? '1' : '0') + " %\n";
        text += "b1010" + std::string(28, (count & 1) != 0 ? '1' : '0') + " &\n";
        ++count;
        if (f.how == style::vector) {
            if (s.ce != before.ce || s.cl != before.cl || s.di != before.di)
                text += std::string("b") + s.ce + s.cl + s.di + " !\n";
        } else {
            struct line {
                char value, old;
                const char* codes;
            };
            line ce = {s.ce, before.ce, "!("};
            line cl = {s.cl, before.cl, "\")"};
            line di = {s.di, before.di, "#*"};
            std::vector<line> order = {ce, cl, di};
            if (!f.clock_last)
                order = {cl, ce, di};
            else
                order = {ce, di, cl};
            for (const line& l : order) {
                if (l.value == l.old)
                    continue;
                int copies = f.how == style::two_scopes ? 2 : 1;
                for (int c = 0; c < copies; ++c)
                    text += std::string(1, written(f, l.value)) + l.codes[c] + "\n";
            }
        }
        if (s.time == 0)
            text += "$end\n";
        before = s;
    }
    return text;
}

// What the decode must show.
struct decode_case {
    form capture;
    std::vector<std::string> options;
    int status;
    std::string transfer; // the first log line from its ": "
    std::string summary;  // a part of standard error's summary line
};

const std::string clean = ": address 0x41, 64 bits, DD 0, display ab 89 67 45 23 01 0, fixed 0, "
                          "control 0x20 (port count 0, bit 5 1, second flag 0, osc stop 0): "
                          "latched";

const decode_case cases[] = {
    // The forms that decode today.
    {{"wires", style::wires, false, false, '0', '1'},
     {},
     0,
     clean,
     "1 transfers, 1 latched, no anomalies"},
    {{"blasted_joined", style::blasted, false, false, '0', '1'},
     {"--ce", "lpt[2]", "--cl", "lpt[1]", "--di", "lpt[0]"},
     0,
     clean,
     "(0.001 ns each)"},
    // A master without delays: DI's change in the state of CL's fall, in either order.
    {{"no_delay_clock_first", style::wires, true, false, '0', '1'},
     {},
     0,
     clean,
     "1 transfers, 1 latched, no anomalies"},
    {{"no_delay_clock_last", style::wires, true, true, '0', '1'},
     {},
     0,
     clean,
     "1 transfers, 1 latched, no anomalies"},
    // Vectors and bit selects.
    {{"vector", style::vector, true, false, '0', '1'},
     {"--ce", "lpt[2]", "--cl", "lpt[1]", "--di", "lpt[0]"},
     0,
     clean,
     "1 transfers, 1 latched, no anomalies"},
    {{"blasted_as_written", style::blasted, true, true, '0', '1'},
     {"--ce", "lpt [2]", "--cl", "tb.lpt [1]", "--di", "lpt[0]"},
     0,
     clean,
     "1 transfers, 1 latched, no anomalies"},
    // GHDL: lower-case names found as CE, CL, DI; femtoseconds said as they are.
    {{"ghdl", style::ghdl, true, false, '0', '1'},
     {},
     0,
     clean,
     "(0.000001 ns each): 1 transfers, 1 latched, no anomalies"},
    {{"ghdl_scope_suffix", style::ghdl, true, false, '0', '1'},
     {"--ce", "dut.ce", "--cl", "tb.dut.CL", "--di", "DUT.DI"},
     0,
     clean,
     "no anomalies"},
    // A port seen in two scopes: chosen by a scope suffix; refused with its candidates.
    {{"two_scopes", style::two_scopes, true, false, '0', '1'},
     {"--ce", "dut.ce", "--cl", "dut.cl", "--di", "dut.di"},
     0,
     clean,
     "no anomalies"},
    {{"two_scopes_unsaid", style::two_scopes, true, false, '0', '1'},
     {},
     2,
     "",
     "--ce CE: several channels have that name (0 tb.ce, 3 tb.dut.ce); give more of its scope "
     "path (such as tb.ce) or its number"},
    // Unknown values are no 0: DI unknown at a CL rise, every line unknown at the start.
    {{"di_unknown_at_rise", style::wires, true, false, '0', 'x'},
     {},
     1,
     ": address 0x41, 64 bits, DD 0, display aa 89 67 45 23 01 0, fixed 0, control 0x20 (port "
     "count 0, bit 5 1, second flag 0, osc stop 0): latched; line value unknown",
     "anomalies: line value unknown (1)"},
    {{"ghdl_undefined_at_start", style::ghdl, true, false, 'x', '1'},
     {},
     1,
     clean + "; line value unknown",
     "anomalies: line value unknown (1)"},
};

class SimulatorVcd : public testing::TestWithParam<decode_case> {};

TEST_P(SimulatorVcd, DecodesToItsFields) {
    const decode_case& c = GetParam();
    std::string path = scratch(std::string(c.capture.name) + ".vcd").string();
    std::ofstream(path) << dump(c.capture);
    std::vector<std::string> command = {DECODE_PATH};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.push_back(path);
    run_result run = run_program(command, "");
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string first = run.out.substr(0, run.out.find('\n'));
    size_t fields = first.find(": ");
    EXPECT_EQ(fields == std::string::npos ? "" : first.substr(fields), c.transfer) << run.out;
    EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Forms, SimulatorVcd, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<decode_case>& param) {
                             return std::string(param.param.capture.name);
                         });

} // namespace
