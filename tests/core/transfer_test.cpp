// The serial transfer through a port library that records every access: the exact line-byte
// sequences, the echo, and what a chip would decode from them.
#include "frame_decoder.h"
#include "lc75824/lc75824.h"
#include "recording_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

const uint8_t blank[8] = {};

// The pointer exists for its initialiser: that registers the environment before main runs the
// tests, so the port is open from the first test to the last. GoogleTest owns and deletes the
// object.
testing::Environment* const recording_port =
    testing::AddGlobalTestEnvironment(new RecordingPortEnvironment);

// Runs `action` and returns the line bytes it wrote; the echo must be those bytes as "%x ".
template <typename Action> bytes record(Action action) {
    // Empties the log of accesses, so that writes made before the action are not counted as its
    // own.
    take_data_writes();
    testing::internal::CaptureStdout();
    action();
    std::string echo = testing::internal::GetCapturedStdout();
    bytes writes = take_data_writes();
    std::string expected_echo;
    for (uint8_t b : writes)
        expected_echo += std::string(1, "0123456789abcdef"[b]) + " ";
    EXPECT_EQ(echo, expected_echo) << "every write is echoed once, in order, as one hex digit";
    return writes;
}

// The range must lie inside `v`: iterators are not checked. That is why a test asserts the size
// first; from 189, a count of 31 ends exactly at 220.
bytes slice(const bytes& v, size_t from, size_t count) {
    return bytes(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count));
}

// The line bytes of the DI values in `bits` sent with CE at `ce`.
bytes bit_lines(std::vector<int> bits, uint8_t ce) {
    // Each bit takes three writes: DI set with CL low, CL raised (the | 2), CL lowered again. With
    // `ce` at 4 a 1 becomes 5, 7, 5 and a 0 becomes 4, 6, 4. The values in `bits` must be 0 or 1,
    // or they would spill into the CL and CE lines.
    bytes out;
    for (int b : bits) {
        uint8_t lines = static_cast<uint8_t>(ce | b);
        out.insert(out.end(), {lines, static_cast<uint8_t>(lines | 2), lines});
    }
    return out;
}

TEST(Transfer, StartupConfigureWritesTheInitialisationFrame) {
    bytes w = record([] { configure(0, 0, 0); });
    // 220 is one reset write, one frame start, 8 address bits of three writes, one write raising
    // CE, 64 data bits of three writes and the closing write: 1 + 1 + 24 + 1 + 192 + 1.
    ASSERT_EQ(w.size(), 220u);
    EXPECT_EQ(slice(w, 0, 27), (bytes{0, 0, 1, 3, 1, 0, 2, 0, 0, 2, 0, 0, 2, 0,
                                      0, 2, 0, 0, 2, 0, 1, 3, 1, 0, 2, 0, 4}));
    // Data bit n starts at write 27 + 3n, so 189 is bit 54, the lowest control bit. The single 5,
    // 7, 5 is five bits later, bit 59: bit 5 of the control byte, 0x20. The two DD bits and the
    // closing 0 follow.
    EXPECT_EQ(slice(w, 189, 31), (bytes{4, 6, 4, 4, 6, 4, 4, 6, 4, 4, 6, 4, 4, 6, 4, 5,
                                        7, 5, 4, 6, 4, 4, 6, 4, 4, 6, 4, 4, 6, 4, 0}));
    for (uint8_t b : w)
        EXPECT_LT(b, 8) << "only D0..D2 are ever driven";
}

struct control_case {
    uint8_t port_count, flag6, osc_stop, control;
};

class ConfigureControlByte : public testing::TestWithParam<control_case> {};

TEST_P(ConfigureControlByte, IsSentWithBlankDataToZoneZero) {
    control_case c = GetParam();
    bytes w = record([&] { configure(c.port_count, c.flag6, c.osc_stop); });
    ASSERT_EQ(w.size(), 220u);
    EXPECT_EQ(w[0], 0) << "configure resets all three lines first";
    // The reset write is left out, since the decoder is given the 219 writes of one frame.
    decoded_frame f = decode_frame(slice(w, 1, 219));
    EXPECT_EQ(f.address, 0x41);
    EXPECT_EQ(f.bits_with_ce, 64);
    EXPECT_EQ(f.control, c.control);
    EXPECT_EQ(f.dd, 0);
    EXPECT_EQ(f.fixed, 0);
    for (uint8_t b : f.display)
        EXPECT_EQ(b, 0);
}

// The port count goes in shifted left by one beside bit 5, which is set in each case: 12 gives
// 0x18 | 0x20 = 0x38. A count of 16 lands on bit 5 itself, and 200 gives 0x190, cut to 0x90, hence
// 0xB0. A nonzero flag counts as one bit, so 7 and 9 set just bits 6 and 7.
INSTANTIATE_TEST_SUITE_P(, ConfigureControlByte,
                         testing::Values(control_case{0, 0, 0, 0x20}, control_case{0, 0, 1, 0xA0},
                                         control_case{12, 0, 0, 0x38}, control_case{16, 0, 0, 0x20},
                                         control_case{200, 0, 0, 0xB0}, control_case{0, 1, 0, 0x60},
                                         control_case{5, 7, 9, 0xEA}));

TEST(Transfer, FrameCarriesDisplayBytesLeastSignificantBitFirst) {
    record([] { configure(12, 0, 0); });
    // Byte 6 is 0x0B because just its low half is sent; a value above 0x0F would not come back
    // equal.
    const uint8_t data[8] = {0x01, 0x80, 0xA5, 0x3C, 0xFF, 0x12, 0x0B, 0x00};
    bytes w = record([&] { send_frame(data, 0); });
    ASSERT_EQ(w.size(), 219u);
    decoded_frame f = decode_frame(w);
    EXPECT_EQ(f.address, 0x41);
    EXPECT_EQ(f.bits_with_ce, 64);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f.display[i], data[i]) << "byte " << i;
    EXPECT_EQ(f.control, 0x38) << "the configured control byte goes with every zone-0 frame";
    EXPECT_EQ(w.back(), 0) << "CE low, CL low and DI from DD bit 1 at the end";
}

TEST(Transfer, OtherZonesSendZeroControlBitsThenTheZone) {
    // Stopping the oscillator makes the stored control byte 0xA0, so a zero in the zone 2 frame
    // can't be the stored byte.
    record([] { configure(0, 0, 1); });
    bytes w = record([] { send_frame(blank, 2); });
    ASSERT_EQ(w.size(), 219u);
    // The last seven writes are the two DD bits, low bit first, and the closing write. DD 2 is a 0
    // then a 1, and the closing 1 is DI still high.
    EXPECT_EQ(slice(w, 212, 7), (bytes{4, 6, 4, 5, 7, 5, 1}));
    decoded_frame f = decode_frame(w);
    EXPECT_EQ(f.control, 0) << "the oscillator-stop control byte is not sent to zone 2";
    EXPECT_EQ(f.dd, 2);

    w = record([] { send_frame(blank, 3); });
    EXPECT_EQ(slice(w, 212, 7), (bytes{5, 7, 5, 5, 7, 5, 1}));
    EXPECT_EQ(decode_frame(w).dd, 3);
}

TEST(Transfer, NextFrameStartsWithDataLineLeftByLastZoneBit) {
    // The order of these frames matters: each check on `w[0]` looks at the DI level left by the
    // frame just before it.
    record([] { configure(0, 0, 0); });
    record([] { send_frame(blank, 2); });
    bytes w = record([] { send_frame(blank, 0); });
    EXPECT_EQ(w[0], 1) << "DD 2 left DI high, and the frame start does not touch DI";
    EXPECT_EQ(decode_frame(w).address, 0x41);
    w = record([] { send_frame(blank, 1); });
    EXPECT_EQ(w[0], 0) << "DD 0 left DI low";
    w = record([] { send_frame(blank, 0); });
    EXPECT_EQ(w[0], 0) << "DD 1 leaves DI low: bit 1 is sent last";
}

TEST(Transfer, UnsentBitsDoNotChangeTheFrame) {
    record([] { configure(0, 0, 0); });
    // Bytes 0 to 5 and the low half of byte 6 agree in both arrays, so the differences lie just in
    // the twelve bits left out.
    const uint8_t base[8] = {1, 2, 3, 4, 5, 6, 0x07, 0x00};
    const uint8_t changed[8] = {1, 2, 3, 4, 5, 6, 0xF7, 0xEE};
    bytes a = record([&] { send_frame(base, 0); });
    bytes b = record([&] { send_frame(changed, 0); });
    EXPECT_EQ(a, b) << "the high half of byte 6 and byte 7 are never sent";
}

TEST(Transfer, EveryLineByteIsEchoedAsItsOwnDigit) {
    // The address goes out with CE low (0..3), set data bits with CE high (4..7); the echo of
    // each write is checked by record itself.
    record([] { configure(0, 0, 0); });
    // 0x5A holds both zeros and ones, as does the address 0x41, so both DI levels occur with CE
    // low and with CE high.
    const uint8_t data[8] = {0x5A, 0, 0, 0, 0, 0, 0, 0};
    bytes w = record([&] { send_frame(data, 3); });
    for (int value = 0; value < 8; ++value)
        EXPECT_NE(std::find(w.begin(), w.end(), value), w.end()) << "line byte " << value;
}

struct bits_case {
    uint8_t value, count;
    std::vector<int> sent;
};

class SendBits : public testing::TestWithParam<bits_case> {};

TEST_P(SendBits, ClocksLowBitsFirstThreeChangesEach) {
    bits_case c = GetParam();
    record([] { configure(0, 0, 0); }); // CE and CL low afterwards
    bytes w = record([&] { send_bits(c.value, c.count); });
    EXPECT_EQ(w, bit_lines(c.sent, 0));
}

// 0xAB is 1010 1011 in binary, hence 1, 1, 0, 1 for its four low bits. Counts of 0 and 9 are
// expected to send the whole byte, as 8 does.
INSTANTIATE_TEST_SUITE_P(, SendBits,
                         testing::Values(bits_case{0xAB, 4, {1, 1, 0, 1}}, bits_case{0xAB, 1, {1}},
                                         bits_case{0xAB, 8, {1, 1, 0, 1, 0, 1, 0, 1}},
                                         bits_case{0xAB, 0, {1, 1, 0, 1, 0, 1, 0, 1}},
                                         bits_case{0xAB, 9, {1, 1, 0, 1, 0, 1, 0, 1}},
                                         bits_case{0x80, 8, {0, 0, 0, 0, 0, 0, 0, 1}}));

} // namespace
