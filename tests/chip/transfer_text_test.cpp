// A transfer's fields and the anomaly lists as text, with words that mark every place, so that a
// value in the wrong field, a field shown where it should not be or a number in the wrong form
// shows here rather than in only one of the outputs that use them.
#include "chipmodel/transfer_text.h"
#include "wires.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

constexpr transfer_words hex_words = {
    " dd=",
    {" display=", ".", ";", number_form::hex},
    " fixed=",
    {" control=", number_form::hex, {" [pc=", " b5=", " f6=", " os="}, "]"},
};

constexpr transfer_words decimal_words = {
    " dd=",
    {" display=", ",", ";", number_form::decimal},
    " fixed=",
    {" control=", number_form::decimal, {" [pc=", " b5=", " f6=", " os="}, "]"},
};

struct fields_case {
    const char* name;
    uint64_t received;
    const transfer_words* words;
    const char* text;
};

const fields_case fields_cases[] = {
    // Port count 9, bit 5, flag6, no osc stop: each field from its own bits.
    {"dd0_has_the_control_fields", transfer_bits(0x1, 0, 0x72, 0), &hex_words,
     " dd=0 display=01.00.00.00.00.00.0; fixed=0 control=72 [pc=9 b5=1 f6=1 os=0]"},
    {"osc_stop_is_the_top_bit", transfer_bits(0, 0, 0xA0, 0), &hex_words,
     " dd=0 display=00.00.00.00.00.00.0; fixed=0 control=a0 [pc=0 b5=1 f6=0 os=1]"},
    // Other blocks carry no control byte: its value is shown, its fields are not.
    {"dd2_has_none", transfer_bits(0xDBC9A78563412, 3, 0x01, 2), &hex_words,
     " dd=2 display=12.34.56.78.9a.bc.d; fixed=3 control=01"},
    {"dd3_in_decimal", transfer_bits(0xC00FF00000080, 1, 0, 3), &decimal_words,
     " dd=3 display=128,0,0,0,255,0,12; fixed=1 control=0"},
    {"dd0_in_decimal", transfer_bits(0xFFFFFFFFFFFFF, 0, 0xFE, 0), &decimal_words,
     " dd=0 display=255,255,255,255,255,255,15; fixed=0 control=254 [pc=15 b5=1 f6=1 os=1]"},
};

void PrintTo(const fields_case& c, std::ostream* os) {
    *os << c.name;
}

class Fields : public testing::TestWithParam<fields_case> {};

TEST_P(Fields, EachValueStandsInItsOwnWordsAndForm) {
    const fields_case& c = GetParam();
    char text[transfer_text_max];
    char* end = chip_put_fields(text, c.received, *c.words);
    EXPECT_EQ(std::string(text, end), c.text);
}

INSTANTIATE_TEST_SUITE_P(TransferText, Fields, testing::ValuesIn(fields_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

constexpr anomaly_words list_words = {"<", "|", "'", "<none>"};

struct anomalies_case {
    const char* name;
    uint16_t anomalies;
    uint32_t counts[chip_anomaly_kinds];
    const char* listed;  // chip_put_anomalies(anomalies)
    const char* counted; // chip_put_anomaly_counts(counts)
};

const anomalies_case anomalies_cases[] = {
    {"none", 0, {}, "<none>", "<none>"},
    {"first_kind_alone", anomaly_bit_count, {3}, "<'bit count not 64'", "<'bit count not 64' (3)"},
    {"first_and_last_kinds",
     anomaly_bit_count | anomaly_unfinished,
     {1, 0, 0, 0, 0, 0, 4000000000u},
     "<'bit count not 64'|'CE still high at release'",
     "<'bit count not 64' (1)|'CE still high at release' (4000000000)"},
    {"in_the_order_of_their_bits",
     anomaly_control_bits | anomaly_di_clock_high,
     {0, 0, 2, 0, 0, 1, 0},
     "<'DI changed while CL high'|'control bits wrong'",
     "<'DI changed while CL high' (2)|'control bits wrong' (1)"},
};

void PrintTo(const anomalies_case& c, std::ostream* os) {
    *os << c.name;
}

class Anomalies : public testing::TestWithParam<anomalies_case> {};

TEST_P(Anomalies, AreListedOnceEachBetweenTheOutputsWords) {
    const anomalies_case& c = GetParam();
    char text[transfer_text_max];
    EXPECT_EQ(std::string(text, chip_put_anomalies(text, c.anomalies, list_words)), c.listed);
    EXPECT_EQ(std::string(text, chip_put_anomaly_counts(text, c.counts, list_words)), c.counted);
}

INSTANTIATE_TEST_SUITE_P(TransferText, Anomalies, testing::ValuesIn(anomalies_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
