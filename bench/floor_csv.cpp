// The least a decoder of sigrok's CSV must do, for bench/decode.sh: read the file, take the
// columns of CE, CL and DI from the "; Channels (3/3): CE, CL, DI" comment and the sample rate
// from the header, then track the lines' states row by row and count CE's rises. The rows are
// as sigrok-cli's csv output writes them by default: one one-character field per channel
// ("0,1,0"), each row's end found by a scan from its last field. No check of any kind.
//   floor-csv FILE
// Prints the number of CE rises; the rows and the sample rate go to standard error.
#include "floor_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

line_blocks in;

// What the header tells.
struct layout {
    int column[3] = {0, 1, 2}; // CE, CL, DI
    int columns = 3;
    uint64_t samplerate = 0;
};

// Reads the header's lines (all before the first row); returns where the rows start.
const char* read_header(const char* p, layout& l) {
    static const char* const names[3] = {"CE", "CL", "DI"};
    while (*p != '0' && *p != '1') {
        const char* eol = std::strchr(p, '\n');
        if (std::strncmp(p, "; Channels (", 12) == 0) {
            const char* name = std::strchr(p, ':') + 2;
            for (int column = 0; name < eol; ++column) {
                for (int line = 0; line < 3; ++line)
                    if (std::strncmp(name, names[line], 2) == 0)
                        l.column[line] = column;
                l.columns = column + 1;
                name = std::strchr(name, ',');
                name = name != nullptr && name < eol ? name + 2 : eol;
            }
        } else if (const char* rate = std::strstr(p, "amplerate: ");
                   rate != nullptr && rate < eol) {
            l.samplerate = std::strtoull(rate + 11, nullptr, 10);
        }
        p = eol + 1;
    }
    return p;
}

} // namespace

int main(int, char** argv) {
    open_blocks(in, argv[1]);
    layout l;
    uint8_t lines = 0; // CE bit 0, CL bit 1, DI bit 2
    uint64_t rises = 0, rows = 0;
    const char *p, *end;
    bool header = true;
    while (next_block(in, p, end)) {
        if (header) {
            p = read_header(p, l);
            header = false;
        }
        // A row: its fields at their places, then on to the next line's start.
        const long ce = 2 * l.column[0], cl = 2 * l.column[1], di = 2 * l.column[2];
        const long last = 2 * l.columns - 1;
        while (p < end) {
            uint8_t now = static_cast<uint8_t>((p[ce] & 1) | (p[cl] & 1) << 1 | (p[di] & 1) << 2);
            rises += now & ~lines & 1;
            lines = now;
            for (p += last; *p != '\n'; ++p) {
            }
            ++p;
            ++rows;
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(rises));
    std::fprintf(stderr, "%llu rows at %llu Hz\n", static_cast<unsigned long long>(rows),
                 static_cast<unsigned long long>(l.samplerate));
    return 0;
}
