// A simulator's dump made of the virtual chip's waveform, for bench/decode.sh: CE, CL and DI
// (in a scope of their own, time in ps) among 200 other signals of a design (one-bit wires,
// 8- and 32-bit vectors, the chip's data byte as an 8-bit one) whose changes come between
// and along with the lines': at each of the waveform's time stamps and at three more before
// the next, some of the other signals change, chosen by a fixed pseudo-random sequence.
// Codes are a simulator's: "!" to "~", then two bytes and more.
//   simulator-vcd < WAVEFORM.vcd > SIMULATOR.vcd
// WAVEFORM is the virtual chip's (VCHIP_VCD).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int others = 200;
constexpr int changes_per_stamp = 6;
// Where the three lines and the data byte come among the signals' codes.
constexpr int ce_index = 57, cl_index = 123, di_index = 190, data_index = 11;
constexpr int signals = others + 3;

// A signal's width: the lines one bit, the data byte 8, the others 1, 8, 8, 32, 1, 8 ...
int width_of(int index) {
    if (index == ce_index || index == cl_index || index == di_index)
        return 1;
    if (index == data_index)
        return 8;
    return index % 4 == 0 ? 1 : index % 4 == 3 ? 32 : 8;
}

std::string code_of(int index) {
    std::string code;
    do {
        code += static_cast<char>('!' + index % 94);
        index = index / 94 - 1;
    } while (index >= 0);
    return code;
}

std::string codes[signals];
uint32_t values[signals];
uint64_t seed = 1;

uint32_t next_random() {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
}

// A change of `index` to `value`, as a simulator writes it: scalars "1!", 8-bit vectors in
// full ("b00001010 %"), 32-bit ones without their leading zeros ("b1010 &").
void put_change(int index, uint32_t value) {
    int width = width_of(index);
    if (width == 1) {
        std::printf("%c%s\n", value != 0 ? '1' : '0', codes[index].c_str());
        return;
    }
    char bits[40];
    int n = 0;
    int top = width - 1;
    if (width == 32)
        while (top > 0 && (value >> top & 1) == 0)
            --top;
    for (int bit = top; bit >= 0; --bit)
        bits[n++] = static_cast<char>('0' + (value >> bit & 1));
    bits[n] = 0;
    std::printf("b%s %s\n", bits, codes[index].c_str());
}

// Some of the other signals change.
void put_others() {
    for (int i = 0; i < changes_per_stamp; ++i) {
        int index = static_cast<int>(next_random() % signals);
        if (index == ce_index || index == cl_index || index == di_index || index == data_index)
            continue;
        uint32_t value = width_of(index) == 1 ? values[index] ^ 1 : next_random();
        if (width_of(index) == 8)
            value &= 0xff;
        values[index] = value;
        put_change(index, value);
    }
}

void put_header() {
    std::printf("$date bench $end\n$version simulator_vcd $end\n$timescale 1ps $end\n"
                "$scope module top $end\n");
    for (int index = 0; index < signals; ++index) {
        if (index == ce_index || index == cl_index || index == di_index)
            continue;
        const char* kind = width_of(index) == 1 ? "wire" : "reg";
        if (index == data_index)
            std::printf("$var reg 8 %s data [7:0] $end\n", codes[index].c_str());
        else if (width_of(index) == 1)
            std::printf("$var %s 1 %s n%d $end\n", kind, codes[index].c_str(), index);
        else
            std::printf("$var %s %d %s n%d [%d:0] $end\n", kind, width_of(index),
                        codes[index].c_str(), index, width_of(index) - 1);
    }
    std::printf("$scope module lc75824 $end\n"
                "$var wire 1 %s CE $end\n$var wire 1 %s CL $end\n$var wire 1 %s DI $end\n"
                "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n",
                codes[ce_index].c_str(), codes[cl_index].c_str(), codes[di_index].c_str());
    for (int index = 0; index < signals; ++index)
        put_change(index, 0);
    std::printf("$end\n");
}

} // namespace

int main() {
    for (int index = 0; index < signals; ++index)
        codes[index] = code_of(index);
    static char out_buffer[1 << 20];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    put_header();

    // The waveform: "#T", "0!" / "1\"" / "0#" (CE, CL, DI), "rV $" (the data byte).
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr)
        if (std::strncmp(line, "$enddefinitions", 15) == 0)
            break;
    uint64_t stamp = 0; // ps
    bool dumpvars = false;
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (line[0] == '#') {
            uint64_t next = std::strtoull(line + 1, nullptr, 10) * 1000;
            if (next == stamp)
                continue; // #0, written with the header's
            for (int quarter = 1; quarter < 4; ++quarter) {
                uint64_t between = stamp + (next - stamp) * quarter / 4;
                std::printf("#%llu\n", static_cast<unsigned long long>(between));
                put_others();
            }
            stamp = next;
            std::printf("#%llu\n", static_cast<unsigned long long>(stamp));
            put_others();
        } else if (line[0] == '$') {
            dumpvars = std::strncmp(line, "$dumpvars", 9) == 0;
        } else if (dumpvars) {
            continue; // the initial values: all zero, written with the header's
        } else if (line[0] == '0' || line[0] == '1') {
            int index = line[1] == '!' ? ce_index : line[1] == '"' ? cl_index : di_index;
            put_change(index, static_cast<uint32_t>(line[0] - '0'));
        } else if (line[0] == 'r') {
            uint32_t value = static_cast<uint32_t>(std::atoi(line + 1));
            if (value != values[data_index])
                put_change(data_index, value);
            values[data_index] = value;
        }
    }
    return 0;
}
