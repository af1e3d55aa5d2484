// The chip model fed directly with time-stamped line states, as a capture decoder feeds it:
// numbers and times of its own choosing, results as data and as log text.
#include "chipmodel/model.h"
#include "wires.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string contents(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text += static_cast<char>(c);
    return text;
}

// Sample number `first + 10 i` at `5000 + 3 i` ns: a feeder numbering by sample.
class Model : public testing::Test {
  protected:
    // On the heap, as it keeps its outputs' buffers.
    std::unique_ptr<chip_model> owned_model = std::make_unique<chip_model>();
    chip_model* model = owned_model.get();
    std::FILE* log = nullptr;
    uint64_t next_number = 0;
    uint64_t next_time = 0;

    void SetUp() override {
        wires_reset();
        chip_model_begin(model, "test");
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        chip_model_use_transfer_log(model, "--log", log, "(stream)", transfer_log_writes);
    }
    void TearDown() override {
        chip_model_finish(model, {0, 0});
        std::fclose(log);
    }

    // Feeds each value as one state; returns how many feeds ended a transfer.
    int feed(const wire_writes& values, uint64_t first_number) {
        next_number = first_number;
        int ended = 0;
        for (uint8_t value : values) {
            next_time = 5000 + 3 * (next_number - first_number) / 10;
            ended += chip_model_feed(model, {next_time, next_number, value}) ? 1 : 0;
            next_number += 10;
        }
        return ended;
    }
};

TEST_F(Model, TransfersCarryTheFeedersNumbersAndTimes) {
    wire_writes frame = tool_frame({0x12, 0, 0, 0, 0, 0, 0}, 1, 0);
    // Write 26 of the frame (index 25) raises CE and the last one lowers it.
    ASSERT_EQ(feed(frame, 5000000000), 1);
    const chip_transfer& t = chip_last_transfer(model->lc75824);
    EXPECT_EQ(t.first_write, 5000000000u + 10 * 25);
    EXPECT_EQ(t.last_write, 5000000000u + 10 * 218);
    EXPECT_EQ(t.first_time_ns, 5000u + 3 * 25);
    EXPECT_EQ(t.last_time_ns, 5000u + 3 * 218);
    EXPECT_TRUE(t.latched);
    EXPECT_EQ(chip_dd_of(t.received), 1);
    EXPECT_EQ(chip_state(model->lc75824).display[1], 0x12u);

    EXPECT_FALSE(chip_model_finish(model, {9000, 0}));
    EXPECT_EQ(contents(log), "transfer 1, writes 5000000250-5000002180: address 0x41, 64 bits, "
                             "DD 1, display 12 00 00 00 00 00 0, fixed 0, control 0x00: latched\n"
                             "end after 5000002180 writes: 1 transfers, 1 latched; anomalies: "
                             "none; ignored accesses: 0\n");
}

// Two models side by side, fed in turn state by state: each writes the log it writes alone, and
// each chip holds only what it was sent.
TEST_F(Model, TwoModelsFedInTurnKeepToThemselves) {
    auto other = std::make_unique<chip_model>();
    chip_model_begin(other.get(), "other");
    std::FILE* other_log = std::tmpfile();
    ASSERT_NE(other_log, nullptr);
    chip_model_use_transfer_log(other.get(), "--log", other_log, "(other)",
                                {"samples", "sample", false});
    wire_writes latched = tool_frame({0x12, 0, 0, 0, 0, 0, 0}, 1, 0);
    wire_writes short_frame = tool_frame({0x34, 0, 0, 0, 0, 0, 0}, 2, 0);
    short_frame.erase(short_frame.end() - 4, short_frame.end() - 1); // 63 bits
    for (size_t i = 0; i < latched.size(); ++i) {
        chip_model_feed(model, {0, i + 1, latched[i]});
        if (i < short_frame.size())
            chip_model_feed(other.get(), {0, i + 1, short_frame[i]});
    }
    EXPECT_FALSE(chip_model_finish(other.get(), {0, 0}));
    EXPECT_FALSE(chip_model_finish(model, {0, 3}));
    EXPECT_EQ(contents(log),
              "transfer 1, writes 26-219: address 0x41, 64 bits, DD 1, display 12 00 "
              "00 00 00 00 0, fixed 0, control 0x00: latched\n"
              "end after 219 writes: 1 transfers, 1 latched; anomalies: none; "
              "ignored accesses: 3\n");
    EXPECT_EQ(contents(other_log),
              "transfer 1, samples 26-216: address 0x41, 63 bits: not latched; "
              "bit count not 64\n"
              "end after 216 samples: 1 transfers, 0 latched; anomalies: bit "
              "count not 64 (1)\n");
    EXPECT_EQ(chip_state(model->lc75824).display[1], 0x12u);
    EXPECT_EQ(chip_state(model->lc75824).anomaly_count[0], 0u);
    EXPECT_EQ(chip_state(other->lc75824).latches, 0u);
    for (uint64_t block : chip_state(other->lc75824).display)
        EXPECT_EQ(block, 0u);
    std::fclose(other_log);
}

// The log names its positions in the feeder's units, in the entries, in a line of anomalies no
// transfer followed and in the end line; only units that count ignored accesses show them.
TEST_F(Model, TheLogNamesTheFeedersUnits) {
    wire_writes values = tool_frame({0x12, 0, 0, 0, 0, 0, 0}, 1, 0);
    // Then DI changes while CL is high with CE low: anomalies that no transfer follows.
    values.insert(values.end(), {line_cl, line_cl | line_di, 0});
    struct units_case {
        transfer_log_units units;
        const char* log;
    } cases[] = {
        {transfer_log_writes,
         "transfer 1, writes 251-2181: address 0x41, 64 bits, DD 1, display 12 00 00 00 00 00 0, "
         "fixed 0, control 0x00: latched\n"
         "no transfer, up to write 2211: DI changed while CL high\n"
         "end after 2211 writes: 1 transfers, 1 latched; anomalies: DI changed while CL high "
         "(1); ignored accesses: 7\n"},
        {{"samples", "sample", false},
         "transfer 1, samples 251-2181: address 0x41, 64 bits, DD 1, display 12 00 00 00 00 00 "
         "0, fixed 0, control 0x00: latched\n"
         "no transfer, up to sample 2211: DI changed while CL high\n"
         "end after 2211 samples: 1 transfers, 1 latched; anomalies: DI changed while CL high "
         "(1)\n"},
        {{"ns", "ns", false},
         "transfer 1, ns 251-2181: address 0x41, 64 bits, DD 1, display 12 00 00 00 00 00 0, "
         "fixed 0, control 0x00: latched\n"
         "no transfer, up to ns 2211: DI changed while CL high\n"
         "end after 2211 ns: 1 transfers, 1 latched; anomalies: DI changed while CL high (1)\n"},
    };
    for (const units_case& c : cases) {
        SCOPED_TRACE(c.units.many);
        chip_model_begin(model, "test");
        std::FILE* units_log = std::tmpfile();
        ASSERT_NE(units_log, nullptr);
        chip_model_use_transfer_log(model, "--log", units_log, "(stream)", c.units);
        EXPECT_EQ(feed(values, 1), 1);
        EXPECT_TRUE(chip_model_finish(model, {0, 7}));
        EXPECT_EQ(contents(units_log), c.log);
        std::fclose(units_log);
    }
}

// One state is one instant: CE's rise comes before the CL rise in it, so the bit is data (and
// the change of CE with a CL edge is an anomaly). The same changes as two states, CL first, put
// the bit into the address instead.
TEST_F(Model, ChangesInOneStateAreOneInstantAndCeComesFirst) {
    wire_writes address = with_address(0x41);
    address.pop_back(); // leave CE high
    address.pop_back();
    struct split_case {
        const char* name;
        wire_writes tail;
        uint32_t data_bits;
        uint16_t anomalies;
    } cases[] = {
        {"one state", {line_ce | line_cl, line_ce}, 1, anomaly_ce_clock_high},
        {"CL then CE",
         {line_cl, line_ce | line_cl, line_ce},
         0,
         anomaly_ce_clock_high | anomaly_address},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        chip_model_begin(model, "test");
        wire_writes values = address;
        values.insert(values.end(), c.tail.begin(), c.tail.end());
        values.push_back(0);
        ASSERT_EQ(feed(values, 1), 1);
        EXPECT_EQ(chip_last_transfer(model->lc75824).bits, c.data_bits);
        EXPECT_EQ(chip_last_transfer(model->lc75824).anomalies & ~anomaly_bit_count, c.anomalies);
    }
}

TEST_F(Model, AnUnfinishedTransferComesBackFromFinishAsData) {
    wire_writes frame = tool_frame({}, 0, 0x20);
    frame.resize(100);
    ASSERT_EQ(feed(frame, 1), 0);
    ASSERT_TRUE(chip_model_finish(model, {0, 0}));
    const chip_transfer& t = chip_last_transfer(model->lc75824);
    EXPECT_EQ(t.number, 1u);
    EXPECT_EQ(t.last_write, 1u + 10 * 99);
    EXPECT_EQ(t.anomalies, anomaly_unfinished);
    EXPECT_EQ(chip_state(model->lc75824).anomaly_count[6], 1u);
    EXPECT_STREQ(chip_anomaly_text(6), "CE still high at release");
}

TEST_F(Model, TheWaveformStampsTheStatesTimes) {
    std::string path = testing::TempDir() + "model-waveform-" + std::to_string(getpid()) + ".vcd";
    ASSERT_TRUE(chip_model_open_waveform(model, "--vcd", path.c_str()));
    chip_model_start(model);
    chip_model_feed(model, {7, 1, line_ce});
    chip_model_feed(model, {12, 2, line_ce | line_cl | 0x80});
    chip_model_finish(model, {20, 0});
    std::FILE* vcd = std::fopen(path.c_str(), "rb");
    ASSERT_NE(vcd, nullptr);
    std::string text = contents(vcd);
    std::fclose(vcd);
    std::remove(path.c_str());
    EXPECT_NE(text.find("$end\n#7\n1!\nr4 $\n#12\n1\"\nr134 $\n#20\n"), std::string::npos) << text;
}

} // namespace
