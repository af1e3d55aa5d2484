// A capture of the virtual chip's waveform as an analyser wired anyhow would have taken it: its
// CE, CL and DI on any of 8 or 16 channels, each possibly inverted or on two channels at once,
// the other channels still, or busy with noise, the channels named in any of the analysers'
// ways, in any of the formats lc75824-decode reads.
//
//   rewire WAVEFORM OUT FORMAT CHANNELS NAMES [K=WHAT]...
//
// WAVEFORM is the virtual chip's VCD at a fixed step (VCHIP_VCD_STEP), whose changes all fall
// on multiples of the sample period below. CHANNELS is 8 or 16. Each K=WHAT (K a channel, from
// 0) says what channel K carries: ce, cl, di, or ~ce, ~cl, ~di inverted; high or low (still);
// square (a square wave of period 1 us, three times CL's rate in a transfer) or random (a new
// pseudo-random level each sample, from a fixed seed). Channels not given stay low.
//
// FORMAT, and the NAMES it takes:
//   vcd  1-bit wires at the top level, time scale 1 ns. NAMES: d (D0, D1, ...), logic (every
//        channel alike), numbers (0, 1, ...), labels (channels 0 to 2 labelled as the parallel
//        port drives them, DI, CL, CE; the others D3, D4, ...)
//   bus  the channels as the bits of one vector in module tb, channel K its bit K:
//        "$var reg 8 ! d [7:0] $end", values written whole ("b00000101"); a reader that numbers
//        the bits from the left, as lc75824-decode does, makes d[7] its channel 0. NAMES: d
//   bus-short  the same, values without their leading zeros ("b101")
//   csv  a row per sample, 0s and 1s separated by commas. NAMES: d (sigrok-cli's comments, the
//        names and the rate, and the names as captions), logic (the rate's comment and "logic"
//        captions), none (the rows alone)
//   bin  raw samples of 1 byte (8 channels) or 2 (16, little-endian), channel K bit K, as
//        libsigrok's binary input reads them (naming the channels by number). NAMES: numbers
// Every sampled form is at 4 MHz; the capture spans the waveform, from 0 to its last time stamp.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t period_ns = 250; // 4 MHz
constexpr uint64_t square_half_samples = 2;

// The chip's lines in the waveform, as bits of a state.
enum line_bit : uint8_t { ce_bit = 1, cl_bit = 2, di_bit = 4 };

struct line_change {
    uint64_t ns;
    uint8_t lines;
};

struct waveform {
    std::vector<line_change> changes; // the state from each time on, in time order
    uint64_t end_ns;                  // the last time stamp
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "rewire: %s\n", message.c_str());
    return false;
}

// The virtual chip's VCD: "$var wire 1 ! CE $end" and the like, "#time", "0!" and "1!"; its
// other variables (the data register, a real) and keywords pass by.
bool read_waveform(const char* path, waveform* wave) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return fail(std::string(path) + ": " + std::strerror(errno));
    std::string ids[3]; // of CE, CL, DI
    const char* line_names[3] = {"CE", "CL", "DI"};
    const uint8_t line_bits[3] = {ce_bit, cl_bit, di_bit};
    uint8_t state = 0;
    uint64_t now = 0;
    bool timed = false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string_view text = buffer;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        char id[64], name[64];
        if (std::sscanf(buffer, "$var wire 1 %63s %63s $end", id, name) == 2) {
            for (int i = 0; i < 3; ++i)
                if (name == std::string_view(line_names[i]))
                    ids[i] = id;
            continue;
        }
        if (text.starts_with('#')) {
            if (timed && (wave->changes.empty() || wave->changes.back().lines != state))
                wave->changes.push_back({now, state});
            now = std::stoull(std::string(text.substr(1)));
            timed = true;
            continue;
        }
        if (text.size() < 2 || (text[0] != '0' && text[0] != '1'))
            continue;
        for (int i = 0; i < 3; ++i)
            if (text.substr(1) == ids[i])
                state = text[0] == '1' ? state | line_bits[i] : state & ~line_bits[i];
    }
    std::fclose(file);
    if (ids[0].empty() || ids[1].empty() || ids[2].empty() || !timed)
        return fail(std::string(path) + ": not a waveform with CE, CL and DI");
    if (wave->changes.empty() || wave->changes.back().lines != state)
        wave->changes.push_back({now, state});
    wave->end_ns = now;
    for (const line_change& change : wave->changes)
        if (change.ns % period_ns != 0)
            return fail(std::string(path) + ": a change at " + std::to_string(change.ns) +
                        " ns, between samples");
    return true;
}

enum class carries { low, high, square, random, line };

struct channel {
    carries what = carries::low;
    uint8_t line = 0; // line_bit, for carries::line
    bool inverted = false;
    uint32_t noise = 0; // the random channel's generator state
};

bool parse_channel(std::string_view text, std::vector<channel>* channels) {
    size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return fail("expected K=WHAT, not " + std::string(text));
    std::string number(text.substr(0, equals));
    std::string_view what = text.substr(equals + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 2 || std::stoul(number) >= channels->size())
        return fail("no channel " + number);
    uint32_t k = static_cast<uint32_t>(std::stoul(number));
    channel& c = (*channels)[k];
    c.inverted = what.starts_with('~');
    if (c.inverted)
        what.remove_prefix(1);
    static const struct {
        const char* name;
        carries what;
        uint8_t line;
    } kinds[] = {{"ce", carries::line, ce_bit}, {"cl", carries::line, cl_bit},
                 {"di", carries::line, di_bit}, {"low", carries::low, 0},
                 {"high", carries::high, 0},    {"square", carries::square, 0},
                 {"random", carries::random, 0}};
    for (const auto& kind : kinds)
        if (what == kind.name && (kind.what == carries::line || !c.inverted)) {
            c.what = kind.what;
            c.line = kind.line;
            c.noise = 0x2545f491u ^ (k * 0x9e3779b9u);
            return true;
        }
    return fail("channel " + number + ": no such content " + std::string(text.substr(equals + 1)));
}

// xorshift32: the same levels from run to run.
bool random_level(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return (x >> 16) & 1;
}

// Every sample's channels, channel K as bit K.
std::vector<uint16_t> samples_of(const waveform& wave, std::vector<channel> channels) {
    std::vector<uint16_t> samples;
    size_t next = 0;
    uint8_t lines = 0;
    for (uint64_t i = 0; i * period_ns < wave.end_ns; ++i) {
        while (next < wave.changes.size() && wave.changes[next].ns <= i * period_ns)
            lines = wave.changes[next++].lines;
        uint16_t sample = 0;
        for (size_t k = 0; k < channels.size(); ++k) {
            channel& c = channels[k];
            bool level = false;
            switch (c.what) {
            case carries::low: break;
            case carries::high: level = true; break;
            case carries::square: level = (i / square_half_samples) % 2 == 1; break;
            case carries::random: level = random_level(&c.noise); break;
            case carries::line: level = ((lines & c.line) != 0) != c.inverted; break;
            }
            if (level)
                sample |= static_cast<uint16_t>(1u << k);
        }
        samples.push_back(sample);
    }
    return samples;
}

std::string bit_text(uint16_t sample, size_t k) {
    return (sample >> k) & 1 ? "1" : "0";
}

// How the channels are dumped: each a wire of its own, or as the bits of one vector whose
// values are written whole or without their leading zeros.
enum class vcd_form { wires, bus, short_bus };

// A sample's VCD value lines: the wires' of every channel (all) or of those that differ from
// `before`, or the vector's.
std::string vcd_values(uint16_t sample, uint16_t before, bool all, size_t width, vcd_form form) {
    std::string text;
    if (form != vcd_form::wires) {
        for (size_t k = width; k-- > 0;)
            if (form == vcd_form::bus || !text.empty() || (sample >> k) & 1 || k == 0)
                text += bit_text(sample, k);
        return "b" + text + " !\n";
    }
    for (size_t k = 0; k < width; ++k)
        if (all || ((sample ^ before) >> k) & 1)
            text += bit_text(sample, k) + static_cast<char>('!' + k) + "\n";
    return text;
}

// The samples as VCD changes: a time stamp for each sample that differs from the one before,
// a last one where the waveform ends.
std::string vcd_changes(const std::vector<uint16_t>& samples, uint64_t end_ns, size_t width,
                        vcd_form form) {
    std::string text = "#0\n$dumpvars\n";
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i != 0 && samples[i] == samples[i - 1])
            continue;
        if (i != 0)
            text += "#" + std::to_string(i * period_ns) + "\n";
        text += vcd_values(samples[i], i == 0 ? 0 : samples[i - 1], i == 0, width, form);
        if (i == 0)
            text += "$end\n";
    }
    return text + "#" + std::to_string(end_ns) + "\n";
}

std::vector<std::string> names_of(std::string_view kind, size_t count) {
    // The parallel port's wiring: D0 DI, D1 CL, D2 CE.
    static const char* const labels[3] = {"DI", "CL", "CE"};
    std::vector<std::string> names;
    for (size_t k = 0; k < count; ++k)
        names.push_back(kind == "labels" && k < 3         ? std::string(labels[k])
                        : kind == "d" || kind == "labels" ? "D" + std::to_string(k)
                        : kind == "logic"                 ? std::string("logic")
                        : kind == "numbers"               ? std::to_string(k)
                                                          : std::string());
    return names;
}

std::string joined(const std::vector<std::string>& fields, const char* separator) {
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : separator) + field;
    return text;
}

bool write(const std::string& format, std::string_view names_kind, size_t width,
           const std::vector<uint16_t>& samples, uint64_t end_ns, std::string* text) {
    std::vector<std::string> names = names_of(names_kind, width);
    std::string head = "$timescale 1ns $end\n";
    if (format == "vcd" && names_kind != "none") {
        for (size_t k = 0; k < width; ++k)
            head += "$var wire 1 " + std::string(1, static_cast<char>('!' + k)) + " " + names[k] +
                    " $end\n";
        *text =
            head + "$enddefinitions $end\n" + vcd_changes(samples, end_ns, width, vcd_form::wires);
    } else if ((format == "bus" || format == "bus-short") && names_kind == "d") {
        head += "$scope module tb $end\n$var reg " + std::to_string(width) + " ! d [" +
                std::to_string(width - 1) + ":0] $end\n$upscope $end\n";
        *text = head + "$enddefinitions $end\n" +
                vcd_changes(samples, end_ns, width,
                            format == "bus" ? vcd_form::bus : vcd_form::short_bus);
    } else if (format == "csv" && names_kind != "numbers" && names_kind != "labels") {
        std::string n = std::to_string(width);
        if (names_kind == "d")
            *text = "; CSV written by rewire\n; Channels (" + n + "/" + n +
                    "): " + joined(names, ", ") + "\n";
        if (names_kind != "none")
            *text += "; Samplerate: 4 MHz\n" + joined(names, ",") + "\n";
        for (uint16_t sample : samples) {
            for (size_t k = 0; k < width; ++k)
                *text += (k == 0 ? "" : ",") + bit_text(sample, k);
            *text += "\n";
        }
    } else if (format == "bin" && names_kind == "numbers") {
        for (uint16_t sample : samples) {
            *text += static_cast<char>(sample & 0xff);
            if (width == 16)
                *text += static_cast<char>(sample >> 8);
        }
    } else {
        return fail("no format " + format + " with names " + std::string(names_kind));
    }
    return true;
}

bool write_file(const char* path, const std::string& text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return fail(std::string(path) + ": " + std::strerror(errno));
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return fail(std::string("cannot write ") + path);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: rewire WAVEFORM OUT {vcd,bus,bus-short,csv,bin} {8,16} "
                     "{d,logic,numbers,labels,none} [K={ce,cl,di,~ce,~cl,~di,low,high,square,"
                     "random}]...\n");
        return 2;
    }
    std::string_view count = argv[4];
    if (count != "8" && count != "16") {
        fail("8 or 16 channels, not " + std::string(count));
        return 2;
    }
    size_t width = count == "8" ? 8 : 16;
    std::vector<channel> channels(width);
    for (int i = 6; i < argc; ++i)
        if (!parse_channel(argv[i], &channels))
            return 2;
    waveform wave;
    if (!read_waveform(argv[1], &wave))
        return 1;
    std::string text;
    if (!write(argv[3], argv[5], width, samples_of(wave, channels), wave.end_ns, &text))
        return 2;
    return write_file(argv[2], text) ? 0 : 1;
}
