// The least a decoder of a sigrok session (.sr) must do, for bench/decode.sh: find the logic
// chunks in the zip's central directory, take the channels' bits and the sample rate from its
// metadata, inflate the chunks in order with zlib and scan their samples, tracking the lines'
// states and counting CE's rises. One byte per sample (unitsize=1). No check of any kind.
//   floor-sr FILE
// Prints the number of CE rises; the samples and the sample rate go to standard error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

uint32_t le16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// A member of the zip: its name and where its data lie.
struct member {
    std::string name;
    uint32_t method; // 0 stored, 8 deflated
    const uint8_t* data;
    size_t packed, size;
    long chunk; // N of logic-1-N, else -1
};

std::vector<member> members_of(const uint8_t* zip, size_t length) {
    const uint8_t* eocd = zip + length - 22;
    while (le32(eocd) != 0x06054b50)
        --eocd;
    const uint8_t* entry = zip + le32(eocd + 16);
    std::vector<member> members(le16(eocd + 10));
    for (member& m : members) {
        uint32_t name_length = le16(entry + 28);
        m.name.assign(reinterpret_cast<const char*>(entry + 46), name_length);
        m.method = le16(entry + 10);
        m.packed = le32(entry + 20);
        m.size = le32(entry + 24);
        const uint8_t* local = zip + le32(entry + 42);
        m.data = local + 30 + le16(local + 26) + le16(local + 28);
        m.chunk = m.name.compare(0, 8, "logic-1-") == 0 ? std::atol(m.name.c_str() + 8) : -1;
        entry += 46 + name_length + le16(entry + 30) + le16(entry + 32);
    }
    return members;
}

constexpr size_t block = 1 << 20;
uint8_t out[block];

// Calls scan(bytes, n) for the member's contents, in blocks.
template <class Scan> void contents(const member& m, Scan scan) {
    if (m.method == 0) {
        scan(m.data, m.size);
        return;
    }
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(m.data);
    z.avail_in = static_cast<uInt>(m.packed);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out;
        z.avail_out = block;
        status = inflate(&z, Z_NO_FLUSH);
        scan(out, block - z.avail_out);
    }
    inflateEnd(&z);
}

} // namespace

int main(int, char** argv) {
    int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    fstat(fd, &st);
    size_t length = static_cast<size_t>(st.st_size);
    const uint8_t* zip = static_cast<const uint8_t*>(
        mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0));
    std::vector<member> members = members_of(zip, length);

    // The metadata: "probeN=CE" gives CE bit N - 1; "samplerate=1 GHz".
    int shift[3] = {0, 1, 2}; // CE, CL, DI
    std::string samplerate;
    for (const member& m : members) {
        if (m.name != "metadata")
            continue;
        std::string text;
        contents(m, [&](const uint8_t* bytes, size_t n) {
            text.append(reinterpret_cast<const char*>(bytes), n);
        });
        static const char* const names[3] = {"CE", "CL", "DI"};
        for (size_t at = text.find("\nprobe"); at != std::string::npos;
             at = text.find("\nprobe", at + 1)) {
            size_t equals = text.find('=', at);
            int probe = std::atoi(text.c_str() + at + 6);
            for (int line = 0; line < 3; ++line)
                if (text.compare(equals + 1, 3, std::string(names[line]) + "\n") == 0)
                    shift[line] = probe - 1;
        }
        size_t rate = text.find("\nsamplerate=");
        samplerate = text.substr(rate + 12, text.find('\n', rate + 1) - rate - 12);
    }

    std::vector<const member*> chunks;
    for (const member& m : members)
        if (m.chunk >= 0)
            chunks.push_back(&m);
    std::sort(chunks.begin(), chunks.end(),
              [](const member* a, const member* b) { return a->chunk < b->chunk; });

    // A sample's byte is the lines' states; CE rises where its bit is set and was clear in the
    // sample before (a loop the compiler turns into vector instructions).
    const uint8_t ce = static_cast<uint8_t>(1 << shift[0]);
    uint8_t last = 0;
    uint64_t rises = 0, samples = 0;
    for (const member* m : chunks) {
        contents(*m, [&](const uint8_t* bytes, size_t n) {
            if (n == 0)
                return;
            uint32_t here = (bytes[0] & ~last & ce) != 0; // a block holds less than 2^32
            for (size_t i = 1; i < n; ++i)
                here += (bytes[i] & ~bytes[i - 1] & ce) != 0;
            rises += here;
            last = bytes[n - 1];
            samples += n;
        });
    }
    std::printf("%llu\n", static_cast<unsigned long long>(rises));
    std::fprintf(stderr, "%llu samples at %s\n", static_cast<unsigned long long>(samples),
                 samplerate.c_str());
    return 0;
}
