// The virtual chip driven through the core's own interface with hand-made data-register
// sequences: decoding into display memory and control fields, every anomaly, the registers.
#include "chipmodel/chip.h"
#include "portlib/virtual/vport.h"
#include "settings.h"
#include "wires.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test a virtual port of its own with the chip model behind it. A test writes line
// states with play, then reads the newest transfer through last and the accumulated state through
// memory; finish closes what is still open and returns true when that left something to report.
class Chip : public testing::Test {
  protected:
    // On the heap, as the chip model keeps its outputs' buffers.
    std::unique_ptr<vport> owned_port = std::make_unique<vport>();
    vport* port = owned_port.get();

    void SetUp() override {
        for (const char* name : output_settings)
            unsetenv(name);
        ASSERT_TRUE(vport_attach(port));
        // The frame builders carry state from one call to the next, such as the DI level the last
        // frame left, so each test has to begin from a reset.
        wires_reset();
    }
    void TearDown() override { vport_detach(port); }

    // Each byte is one state of all the lines: lines that differ between two bytes change at the
    // same instant, which several anomaly cases depend on.
    void play(const wire_writes& writes) {
        for (uint8_t value : writes)
            vport_write(port, 0x378, value);
    }
    const chip_transfer& last() const { return chip_last_transfer(port->model.lc75824); }
    const chip_memory& memory() const { return chip_state(port->model.lc75824); }
    bool finish() { return chip_finish(&port->model.lc75824); }
};

// The display bits a frame carries, built bit by bit the way the wires name them: data byte i,
// bit b is D(8i+b+1), and only the low half of byte 6 goes out.
uint64_t display_of(const frame_data& data) {
    uint64_t display = 0;
    for (int i = 0; i < 7; ++i)
        for (int b = 0; b < (i < 6 ? 8 : 4); ++b)
            if ((data[i] >> b) & 1)
                display |= uint64_t{1} << (8 * i + b);
    return display;
}

struct known_transfer {
    const char* name;
    frame_data data;
    uint8_t dd;
    uint8_t control;
    uint64_t display; // the block written, as bit k = D(k+1), worked out by hand
    // Expected parts of the control byte, compared only for DD 0, as the other blocks carry none.
    uint8_t port_count, bit5, flag6, osc_stop;
};

// The port count sits in bits 1 to 4 of the control byte: 0x38 is 0011 1000, so those bits read
// 1100, twelve, with bit 5 set and bits 6 and 7 clear. Data bytes fill the block from the low end:
// in bytes_in_order 0x12 is lowest and the low half of 0x0D is the top digit, giving
// 0xDBC9A78563412.
const known_transfer known_transfers[] = {
    {"blank_init", {}, 0, 0x20, 0, 0, 1, 0, 0},
    {"first_bit_is_d1", {0x01}, 0, 0x20, 0x1, 0, 1, 0, 0},
    {"byte1_is_d9_to_d16", {0, 0xFF}, 0, 0x20, 0xFF00, 0, 1, 0, 0},
    {"last_four_bits_are_d49_to_d52", {0, 0, 0, 0, 0, 0, 0xFF}, 1, 0, 0xF000000000000, 0, 0, 0, 0},
    {"bytes_in_order",
     {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x0D},
     2,
     0,
     0xDBC9A78563412,
     0,
     0,
     0,
     0},
    {"all_lit", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 3, 0, 0xFFFFFFFFFFFFF, 0, 0, 0, 0},
    {"oscillator_stop", {}, 0, 0xA0, 0, 0, 1, 0, 1},
    {"twelve_ports", {0x80}, 0, 0x38, 0x80, 12, 1, 0, 0},
    {"second_flag_and_stop", {}, 0, 0xE0, 0, 0, 1, 1, 1},
    {"port_count_fifteen", {}, 0, 0x3E, 0, 15, 1, 0, 0},
};

class KnownTransfer : public Chip, public testing::WithParamInterface<known_transfer> {};

TEST_P(KnownTransfer, LatchesTheDisplayBitsIntoItsBlockAndTheControlFields) {
    const known_transfer& t = GetParam();
    // Two separate workings of the same block must agree before the chip is judged by either.
    ASSERT_EQ(display_of(t.data), t.display) << "the hand-made expectation itself";
    wire_writes writes = tool_frame(t.data, t.dd, t.control);
    // One opening state, 8 address bits of 3 writes each, one write raising CE, 64 data bits of 3
    // writes each and one write lowering CE: 1 + 24 + 1 + 192 + 1 = 219.
    ASSERT_EQ(writes.size(), 219u);
    play(writes);

    EXPECT_TRUE(last().latched);
    EXPECT_EQ(last().anomalies, 0);
    EXPECT_EQ(last().bits, 64u);
    EXPECT_EQ(last().address, 0x41);
    for (int dd = 0; dd < chip_blocks; ++dd)
        EXPECT_EQ(memory().display[dd], dd == t.dd ? t.display : 0) << "DD " << dd;
    EXPECT_EQ(memory().control_latched, t.dd == 0);
    if (t.dd == 0) {
        EXPECT_EQ(memory().control, t.control);
        EXPECT_EQ(chip_port_count_of(memory().control), t.port_count);
        EXPECT_EQ(chip_bit5_of(memory().control), t.bit5);
        EXPECT_EQ(chip_flag6_of(memory().control), t.flag6);
        EXPECT_EQ(chip_osc_stop_of(memory().control), t.osc_stop);
    }
    EXPECT_EQ(memory().latches, 1u);
    EXPECT_EQ(memory().last_number, 219u);
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chip, KnownTransfer, testing::ValuesIn(known_transfers),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Chip, EveryDisplayBitLandsInItsOwnCellOnly) {
    for (int k = 0; k < chip_display_bits; ++k) {
        frame_data data = {};
        // One lit bit walks through all the display bits while the block changes from frame to
        // frame: k = 50 is bit 2 of byte 6, which is D51.
        data[k / 8] = static_cast<uint8_t>(1u << (k % 8));
        uint8_t dd = static_cast<uint8_t>(k % chip_blocks);
        // A copy, because memory() refers to the chip's live state, which the next play changes.
        uint64_t before[chip_blocks];
        for (int i = 0; i < chip_blocks; ++i)
            before[i] = memory().display[i];
        play(tool_frame(data, dd, 0x20));
        ASSERT_TRUE(last().latched) << "D" << k + 1;
        for (int i = 0; i < chip_blocks; ++i)
            EXPECT_EQ(memory().display[i], i == dd ? uint64_t{1} << k : before[i])
                << "D" << k + 1 << " sent to DD " << int(dd) << ", block " << i;
    }
    // The same 0x20 is passed for every block, and a control byte outside DD 0 would be an
    // anomaly; the zero counts below therefore also show that tool_frame sends it with DD 0 only.
    EXPECT_EQ(memory().latches, 52u);
    for (uint32_t count : memory().anomaly_count)
        EXPECT_EQ(count, 0u);
}

TEST_F(Chip, AFrameAfterDd3StartsWithDiHighAndStillDecodes) {
    frame_data first = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
    wire_writes w1 = tool_frame(first, 3, 0);
    ASSERT_EQ(w1.back(), 1) << "DD 3 ends with its bit 1, DI high, once CE is low";
    play(w1);
    frame_data second = {0x81};
    wire_writes w2 = tool_frame(second, 0, 0x20);
    ASSERT_EQ(w2.front(), 1) << "the next frame leaves DI as the last one put it";
    play(w2);

    EXPECT_TRUE(last().latched);
    EXPECT_EQ(last().anomalies, 0);
    // Byte 6 starts at bit 48, so its 0x05 lands as 0x5 << 48. The second frame must leave this
    // block alone.
    EXPECT_EQ(memory().display[3], 0x5000000000000u);
    EXPECT_EQ(memory().display[0], 0x81u);
    EXPECT_EQ(memory().control, 0x20);
    EXPECT_EQ(memory().latches, 2u);
}

TEST_F(Chip, ReconfiguringKeepsTheLastControlByte) {
    play(tool_configure(12, 0, 0));
    play(tool_frame({5}, 1, 0x38));
    EXPECT_EQ(memory().control, 0x38) << "a DD 1 transfer carries no control byte";
    play(tool_configure(0, 0, 1));
    // Now bit 7, the oscillator stop, joins the fixed bit 5, and the twelve ports of 0x38 are
    // gone. Block 1 must survive this, as configuring writes block 0 only.
    EXPECT_EQ(memory().control, 0xA0);
    EXPECT_EQ(memory().display[1], 5u);
    EXPECT_EQ(memory().display[0], 0u) << "configure blanks zone 0";
}

// Each anomaly from a small hand-made sequence, with what the chip must (not) latch.
struct anomaly_case {
    const char* name;
    wire_writes writes;
    // A mask in which bit n stands for anomaly kind n, the same index anomaly_count uses; a case
    // may set several.
    uint16_t anomalies;
    bool latched;
};

wire_writes with(wire_writes a, const wire_writes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 64 bits of a clean DD 0 transfer with D1 and D2 lit, sent from bit `from` on.
constexpr uint64_t clean = 0x3 | uint64_t{0x20} << 54;
// Bits go out lowest first: 0 to 51 are the display, 52 and 53 the fixed bits, 54 to 61 the
// control byte, 62 and 63 the DD. A case that makes some bits by hand takes the rest from here:
// from 1 and count 63 leave out bit 0.
wire_writes bits_of(uint64_t bits, int from = 0, int count = 64) {
    return serial_bits(bits >> from, count, line_ce);
}

// These are filled at start-up in the order they are written, so they must stay above
// anomaly_cases, whose entries are built from them.
const wire_writes address = with({0}, serial_bits(0x41, 8, 0));
const wire_writes ce_high = {line_ce};
const wire_writes ce_low = {0};

// For tests that send their own address bits; transfer below always sends the full 0x41.
wire_writes transfer_after(const wire_writes& address_bits, const wire_writes& body) {
    return with(with(with(address_bits, ce_high), body), ce_low);
}

wire_writes transfer(const wire_writes& body) {
    return with(with(with(address, ce_high), body), ce_low);
}

// A wrong address or bit count keeps the block from being latched; the other kinds are reported
// but the data still goes in. The shifts pick single fields: 2 << 52 sets the upper fixed bit, 1
// << 54 is control bit 0, and 2 << 62 makes it DD 2 while the 0x20 of the clean transfer stays in
// the control byte, where DD 2 must have zero.
const anomaly_case anomaly_cases[] = {
    {"clean_reference", transfer(bits_of(clean)), 0, true},
    {"sixty_three_bits", transfer(bits_of(clean, 0, 63)), anomaly_bit_count, false},
    {"sixty_five_bits", transfer(with(bits_of(clean), serial_bits(0, 1, line_ce))),
     anomaly_bit_count, false},
    {"other_address",
     with(with(with(with({0}, serial_bits(0x42, 8, 0)), ce_high), bits_of(clean)), ce_low),
     anomaly_address, false},
    {"address_of_seven_bits",
     with(with(with(with({0}, serial_bits(0x41, 7, 0)), ce_high), bits_of(clean)), ce_low),
     anomaly_address, false},
    // Bit 0 sampled high, then DI drops before the clock does.
    {"di_changes_while_cl_high",
     transfer(with({line_ce | line_di, line_ce | line_cl | line_di, line_ce | line_cl, line_ce},
                   bits_of(clean, 1, 63))),
     anomaly_di_clock_high, true},
    {"di_changes_with_the_rising_clock",
     transfer(
         with({line_ce, line_ce | line_cl | line_di, line_ce | line_di}, bits_of(clean, 1, 63))),
     anomaly_di_clock_high, true},
    // The address's last bit (0) is clocked, CE rises before CL falls.
    {"ce_rises_while_cl_high",
     with(with(with(with({0}, serial_bits(0x41, 7, 0)), {0, line_cl, line_ce | line_cl, line_ce}),
               bits_of(clean)),
          ce_low),
     anomaly_ce_clock_high, true},
    {"ce_falls_while_cl_high",
     with(with(with(address, ce_high), bits_of(clean, 0, 63)),
          {line_ce, line_ce | line_cl, line_cl, 0}),
     anomaly_ce_clock_high, true},
    {"ce_falls_with_the_falling_clock",
     with(with(with(address, ce_high), bits_of(clean, 0, 63)), {line_ce, line_ce | line_cl, 0}),
     anomaly_ce_clock_high, true},
    {"ce_falls_while_cl_high_after_sixty_five_bits",
     with(with(with(address, ce_high), bits_of(clean)), {line_ce | line_cl, line_cl, 0}),
     anomaly_ce_clock_high | anomaly_bit_count, false},
    {"fixed_bits_set", transfer(bits_of(clean | uint64_t{2} << 52)), anomaly_fixed_bits, true},
    {"dd0_control_bit0_set", transfer(bits_of(clean | uint64_t{1} << 54)), anomaly_control_bits,
     true},
    {"dd0_control_bit5_clear", transfer(bits_of(0x3)), anomaly_control_bits, true},
    {"dd2_control_not_zero", transfer(bits_of(clean | uint64_t{2} << 62)), anomaly_control_bits,
     true},
    {"dd3_control_zero_is_clean", transfer(bits_of(0x3 | uint64_t{3} << 62)), 0, true},
};

class Anomaly : public Chip, public testing::WithParamInterface<anomaly_case> {};

TEST_P(Anomaly, IsReportedWithTheTransferAndCounted) {
    const anomaly_case& c = GetParam();
    play(c.writes);
    ASSERT_EQ(memory().transfers, 1u);
    EXPECT_EQ(last().number, 1u);
    EXPECT_EQ(last().anomalies, c.anomalies);
    EXPECT_EQ(last().latched, c.latched);
    EXPECT_EQ(memory().latches, c.latched ? 1u : 0u);
    uint8_t dd = chip_dd_of(last().received);
    // Every case sends D1 and D2 lit, even those with a bit made by hand, so one value fits
    // whichever block was latched.
    if (c.latched)
        EXPECT_EQ(memory().display[dd], 0x3u);
    else
        for (uint64_t block : memory().display)
            EXPECT_EQ(block, 0u) << "nothing latched";
    // Checks the kinds that must stay at zero too. With two bits set in the mask, one transfer
    // raises two counters.
    for (int kind = 0; kind < chip_anomaly_kinds; ++kind)
        EXPECT_EQ(memory().anomaly_count[kind], (c.anomalies >> kind) & 1u)
            << chip_anomaly_text(kind);
}

INSTANTIATE_TEST_SUITE_P(Chip, Anomaly, testing::ValuesIn(anomaly_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Chip, TheAddressCountsOnlyBitsSinceTheLastRiseOfCe) {
    // One bit before an ignored transfer, then seven: the register holds 0x41 again, but from
    // seven bits of this address only.
    play(with({0}, with(serial_bits(1, 1, 0), {line_ce, 0})));
    // 0x20 goes out lowest bit first behind the earlier 1, so the register ends as 1 | 0x20 << 1 =
    // 0x41. The value alone looks right, and only the bit count, begun anew at the rise of CE,
    // gives it away.
    play(transfer_after(serial_bits(0x20, 7, 0), bits_of(clean)));
    EXPECT_EQ(last().address, 0x41);
    EXPECT_EQ(last().address_bits, 7);
    EXPECT_EQ(last().anomalies, anomaly_address);
    EXPECT_FALSE(last().latched);
}

TEST_F(Chip, AnAnomalyDoesNotSpillIntoTheNextTransfer) {
    play(transfer(bits_of(clean | uint64_t{1} << 54)));
    play(tool_frame({}, 0, 0x20));
    EXPECT_EQ(last().number, 2u);
    EXPECT_EQ(last().anomalies, 0);
    // The count adds up over transfers while last() describes the newest one only. Index 5 is the
    // control-bits kind.
    EXPECT_EQ(memory().anomaly_count[5], 1u);
}

TEST_F(Chip, ATransferStillOpenAtReleaseIsReportedUnfinished) {
    play(with(with(address, ce_high), bits_of(clean, 0, 10)));
    // A transfer is counted from its start, before CE has fallen.
    EXPECT_EQ(memory().transfers, 1u);
    ASSERT_TRUE(finish());
    // Ten bits are not also reported as a wrong bit count: that is judged only when CE falls.
    EXPECT_EQ(last().anomalies, anomaly_unfinished);
    EXPECT_EQ(last().bits, 10u);
    EXPECT_FALSE(last().latched);
}

TEST_F(Chip, AGlitchWithNoTransferAfterItIsStillReportedAtRelease) {
    play({line_cl, line_cl | line_di, 0});
    EXPECT_EQ(memory().transfers, 0u);
    ASSERT_TRUE(finish());
    // Number 0 marks a report that belongs to no transfer; the anomaly was held back until the
    // release.
    EXPECT_EQ(last().number, 0u);
    EXPECT_EQ(last().anomalies, anomaly_di_clock_high);
}

TEST_F(Chip, NothingOpenAtReleaseLeavesNothingToReport) {
    play(tool_configure(0, 0, 0));
    EXPECT_FALSE(finish());
}

TEST_F(Chip, RegistersKeepWhatWasWrittenAndStatusReadsIdle) {
    // Wider than a byte on purpose: the register has to give back all 16 bits.
    vport_write(port, 0x378, 0x1234);
    vport_write(port, 0x37A, 0x0C);
    vport_write(port, 0x278, 0x55);
    vport_write(port, 0x27A, 0x04);
    EXPECT_EQ(vport_read(port, 0x378), 0x1234);
    EXPECT_EQ(vport_read(port, 0x37A), 0x0C);
    EXPECT_EQ(vport_read(port, 0x278), 0x55);
    EXPECT_EQ(vport_read(port, 0x27A), 0x04);
    EXPECT_EQ(vport_read(port, 0x379), 0x7F);
    EXPECT_EQ(vport_read(port, 0x279), 0x7F);
    vport_write(port, 0x379, 0x00);
    EXPECT_EQ(vport_read(port, 0x379), 0x7F) << "status is an input";
    EXPECT_EQ(vport_read(port, 0x3BC), 0xFF) << "nothing answers elsewhere";
    // Of all the writes above only the one to 0x378 counts as a state for the chip; control,
    // status and second-port writes do not.
    EXPECT_EQ(memory().last_number, 1u) << "only the first port's data lines reach the chip";
}

TEST_F(Chip, TheChipSeesOnlyTheThreeWiredLines) {
    wire_writes writes = tool_frame({0xA5}, 0, 0x20);
    // These are the port's data pins, not the display bits D1 to D52. DI, CL and CE are the low
    // three bits, which 0xF8 leaves untouched.
    for (uint8_t& value : writes)
        value |= 0xF8; // D3..D7 go nowhere
    play(writes);
    EXPECT_TRUE(last().latched);
    EXPECT_EQ(last().anomalies, 0);
    EXPECT_EQ(memory().display[0], 0xA5u);
}

TEST_F(Chip, AttachingAgainAfterReleaseStartsFromPowerOn) {
    // Leaves a lit block and, below, a changed control register behind, so that the zeros after
    // attaching again can only come from a fresh start.
    play(tool_frame({0xFF}, 1, 0));
    vport_write(port, 0x37A, 3);
    vport_detach(port);
    ASSERT_TRUE(vport_attach(port));
    EXPECT_EQ(memory().display[1], 0u);
    EXPECT_EQ(memory().last_number, 0u);
    EXPECT_EQ(vport_read(port, 0x378), 0);
    EXPECT_EQ(vport_read(port, 0x37A), 0);
}

} // namespace
