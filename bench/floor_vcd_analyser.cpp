// The least a decoder of an analyser's VCD must do, for bench/decode.sh: read the file, find
// the changes of CE, CL and DI, track their states and count CE's rises. The file is the
// virtual chip's waveform: one-byte identifier codes, a change per line ("1!"), time stamps
// ("#1000") and the data byte as a real ("r3 $"), which is skipped. No check of any kind.
//   floor-vcd-analyser FILE
// Prints the number of CE rises; the last time stamp goes to standard error.
#include "floor_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

line_blocks in;

// Line states as bits: CE is bit 0, so that a rise is (now & ~before & 1).
constexpr uint8_t ce = 1, cl = 2, di = 4;

// The line bit of each identifier code (0 for the other signals), from the definitions
// ("$var wire 1 ! CE $end"); returns where the changes start.
const char* read_definitions(const char* p, const char* end, uint8_t (&bit_of)[256]) {
    for (;;) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (std::strncmp(p, "$var ", 5) == 0) {
            const char* code = p + 5;
            for (int field = 0; field < 2; ++field)
                code = static_cast<const char*>(std::memchr(code, ' ', eol - code)) + 1;
            const char* name = code + 2;
            uint8_t bit = std::strncmp(name, "CE ", 3) == 0   ? ce
                          : std::strncmp(name, "CL ", 3) == 0 ? cl
                          : std::strncmp(name, "DI ", 3) == 0 ? di
                                                              : 0;
            bit_of[static_cast<uint8_t>(*code)] = bit;
        }
        bool last = std::strncmp(p, "$enddefinitions", 15) == 0;
        p = eol + 1;
        if (last)
            return p;
    }
}

} // namespace

int main(int, char** argv) {
    open_blocks(in, argv[1]);
    uint8_t bit_of[256] = {};
    uint8_t lines = 0;
    uint64_t rises = 0, time = 0;
    const char *p, *end;
    bool definitions = true;
    while (next_block(in, p, end)) {
        if (definitions) {
            p = read_definitions(p, end, bit_of);
            definitions = false;
        }
        while (p < end) {
            char c = *p;
            if (c == '0' || c == '1') {
                uint8_t bit = bit_of[static_cast<uint8_t>(p[1])];
                uint8_t before = lines;
                lines = c == '1' ? lines | bit : lines & ~bit;
                rises += lines & ~before & ce;
                p += 3;
            } else if (c == '#') {
                time = 0;
                for (++p; *p != '\n'; ++p)
                    time = time * 10 + static_cast<uint64_t>(*p - '0');
                ++p;
            } else {
                while (*p++ != '\n') { // short lines: "r3 $", "$end"
                }
            }
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(rises));
    std::fprintf(stderr, "last time stamp %llu\n", static_cast<unsigned long long>(time));
    return 0;
}
