// The least a decoder of a simulator's VCD must do, for bench/decode.sh: read the file, find
// the changes of CE, CL and DI among the other signals', track their states and count CE's
// rises. Identifier codes are one or more bytes, compared as one integer each; vector changes
// ("b1010 %!") cannot be one of the three one-bit lines and are skipped whole. No check of any
// kind (codes of at most 8 bytes, the lines' names unique in the file).
//   floor-vcd-simulator FILE
// Prints the number of CE rises; the last time stamp goes to standard error.
#include "floor_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

line_blocks in;

// A code's bytes as one integer, from `p` up to the byte `stop`; `p` is left on `stop`.
uint64_t code_key(const char*& p, char stop) {
    uint64_t key = 0;
    for (; *p != stop; ++p)
        key = key << 8 | static_cast<uint8_t>(*p);
    return key;
}

// The codes of CE, CL and DI, in that order.
struct line_codes {
    uint64_t of[3] = {~0ull, ~0ull, ~0ull};
};

// Reads the definitions ("$var wire 1 !% CE $end"); returns where the changes start.
const char* read_definitions(const char* p, const char* end, line_codes& codes) {
    static const char* const names[3] = {"CE ", "CL ", "DI "};
    for (;;) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (std::strncmp(p, "$var ", 5) == 0) {
            const char* code = p + 5;
            for (int field = 0; field < 2; ++field)
                code = static_cast<const char*>(std::memchr(code, ' ', eol - code)) + 1;
            const char* name = code;
            uint64_t key = code_key(name, ' ');
            ++name;
            for (int line = 0; line < 3; ++line)
                if (std::strncmp(name, names[line], 3) == 0)
                    codes.of[line] = key;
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
    line_codes codes;
    bool ce = false, cl = false, di = false;
    uint64_t rises = 0, time = 0, clock_edges = 0, data_bits = 0;
    const char *p, *end;
    bool definitions = true;
    while (next_block(in, p, end)) {
        if (definitions) {
            p = read_definitions(p, end, codes);
            definitions = false;
        }
        while (p < end) {
            char c = *p;
            if (c == '0' || c == '1') {
                bool high = c == '1';
                ++p;
                uint64_t key = code_key(p, '\n');
                ++p;
                if (key == codes.of[0]) {
                    rises += high && !ce;
                    ce = high;
                } else if (key == codes.of[1]) {
                    clock_edges += high != cl;
                    cl = high;
                } else if (key == codes.of[2]) {
                    data_bits += high != di;
                    di = high;
                }
            } else if (c == '#') {
                time = 0;
                for (++p; *p != '\n'; ++p)
                    time = time * 10 + static_cast<uint64_t>(*p - '0');
                ++p;
            } else {
                p = static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;
            }
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(rises));
    std::fprintf(stderr, "last time stamp %llu, %llu CL and %llu DI changes\n",
                 static_cast<unsigned long long>(time),
                 static_cast<unsigned long long>(clock_edges),
                 static_cast<unsigned long long>(data_bits));
    return 0;
}
