// lc75824-decode's command line: rates, limits, channels and the combinations it refuses.
#include "decode/options.h"
#include "readers/sample_rate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words come by value because options_parse takes char*, which a string literal or a const
// table entry cannot give. The pointers in argv point into this copy, so they hold for the length
// of the call and no longer. No null pointer ends the array; the parser has to go by the count.
bool parse(std::vector<std::string> words, decode_options* options, std::string* error) {
    // The program name takes the first place, as in main's argv. The cast only drops const, and a
    // write through this pointer would be undefined.
    std::vector<char*> argv = {const_cast<char*>("lc75824-decode")};
    // The loop must take references: a copy made for one pass would leave its pointer dangling in
    // argv.
    for (std::string& word : words)
        argv.push_back(word.data());
    return options_parse(static_cast<int>(argv.size()), argv.data(), options, error);
}

// A rate may have a fraction only if it comes out as whole hertz: 1.5k is 1500, but 1.0001k would
// be 1000.1 and is refused. Since 0 is itself refused, the table can use a rate of 0 to mean
// refusal.
TEST(DecodeOptions, ReadsRatesWithTheirUnits) {
    const struct {
        const char* text;
        uint64_t rate; // 0: refused
    } cases[] = {
        {"1000000", 1000000},
        {"24M", 24000000},
        {"24MHz", 24000000},
        {"1.5k", 1500},
        {"2G", 2000000000},
        {"100Hz", 100},
        {"0", 0},
        {"0k", 0},
        {"", 0},
        {"fast", 0},
        {"1.", 0},
        {"1.0001k", 0},
        {"-5", 0},
        {"5 M", 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        uint64_t rate = 0;
        EXPECT_EQ(parse_rate(entry.text, &rate), entry.rate != 0);
        // The rate is compared only where the text is accepted; what a refused text leaves in it
        // is not tested.
        if (entry.rate != 0) {
            EXPECT_EQ(rate, entry.rate);
        }
    }
}

// Values are given both as the next word and after an equals sign, and --min-ns comes twice, so
// the second must add to the first and not replace it.
TEST(DecodeOptions, TakesChannelsLimitsFormatsAndOutputs) {
    decode_options options;
    std::string error;
    ASSERT_TRUE(parse({"--ce", "~D5", "--cl=3", "--di", "DI", "--min-ns", "cl-high=100",
                       "--min-ns=ce-hold=0", "-I", "csv:column_formats=-,3l:header=false",
                       "--samplerate", "24M", "--json", "-", "capture.csv"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.map.ce.name, "D5");
    EXPECT_TRUE(options.map.ce.inverted);
    EXPECT_EQ(options.map.cl.name, "3");
    EXPECT_FALSE(options.map.cl.inverted);
    EXPECT_EQ(options.min_ns[timing_cl_high], 100);
    EXPECT_EQ(options.min_ns[timing_ce_hold], 0);
    // di-setup is not on the command line, and -1 says so. Zero cannot mean that, since ce-hold=0
    // above is a limit somebody asked for.
    EXPECT_EQ(options.min_ns[timing_di_setup], -1);
    EXPECT_EQ(options.format, capture_format::csv);
    // The text after csv splits at the colon into two options and then at the equals sign. The
    // comma and the leading minus stay in the value, "-,3l".
    ASSERT_EQ(options.format_options.size(), 2u);
    EXPECT_EQ(options.format_options[0].key, "column_formats");
    EXPECT_EQ(options.format_options[0].value, "-,3l");
    EXPECT_EQ(options.samplerate, 24000000u);
    // A lone minus is taken as the value of --json and not as an option.
    EXPECT_EQ(options.json, "-");
    EXPECT_EQ(options.input, "capture.csv");
}

// --lines gives the three lines as the decoder says them when it found them, or asks for them
// to be found.
TEST(DecodeOptions, TakesTheLinesAtOnce) {
    // One options object goes through three parses, so options_parse has to start from the
    // defaults: the last command line has no --lines, and the flags set by the first two must be
    // gone.
    decode_options options;
    std::string error;
    // The order is CE, CL, DI, and the tilde inverts only the name it stands before: here CL, on
    // D2.
    ASSERT_TRUE(parse({"--lines", "5,~D2,0", "a.sr"}, &options, &error)) << error;
    EXPECT_TRUE(options.lines_given);
    EXPECT_FALSE(options.lines_auto);
    EXPECT_EQ(options.map.ce.name, "5");
    EXPECT_FALSE(options.map.ce.inverted);
    EXPECT_EQ(options.map.cl.name, "D2");
    EXPECT_TRUE(options.map.cl.inverted);
    EXPECT_EQ(options.map.di.name, "0");
    ASSERT_TRUE(parse({"--lines", "auto", "a.sr"}, &options, &error)) << error;
    EXPECT_TRUE(options.lines_auto);
    ASSERT_TRUE(parse({"a.sr"}, &options, &error)) << error;
    EXPECT_FALSE(options.lines_given || options.lines_auto || options.line_options_given);
}

// The whole message is compared, so a change of wording in the parser must be made here too. In
// the row with the huge duration, 18446744073709553 s times 1000 passes 2^64 by 1384, so a limit
// checked after the multiplication would see a harmless 1384 ms.
TEST(DecodeOptions, RefusesWhatCannotWorkAndSaysWhy) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{}, "no capture given"},
        {{"a.vcd", "b.vcd"}, "one capture at a time: a.vcd and b.vcd"},
        {{"--ce"}, "option --ce needs a value"},
        {{"--ce", "~", "a.vcd"}, "--ce ~: expected a channel name or number, such as D5, 3 or ~D5"},
        {{"--min-ns", "cl-high", "a.vcd"},
         "--min-ns cl-high: expected NAME=NS with NAME one of cl-high, cl-low, di-setup, "
         "di-hold, ce-setup, ce-hold and NS a whole number of nanoseconds"},
        {{"--min-ns", "cl-high=-5", "a.vcd"},
         "--min-ns cl-high=-5: expected NAME=NS with NAME one of cl-high, cl-low, di-setup, "
         "di-hold, ce-setup, ce-hold and NS a whole number of nanoseconds"},
        {{"-I", "vcd:compress=10", "a.vcd"},
         "--format vcd:compress=10: format vcd takes no options"},
        {{"-I", "csv:header", "a.csv"}, "--format csv:header: expected KEY=VALUE, not \"header\""},
        {{"--driver", "demo", "a.vcd"}, "--driver captures live: give no file with it"},
        {{"--samples", "10", "a.vcd"}, "--duration and --samples are for live capture (--driver)"},
        {{"--driver", "demo", "--duration", "0"},
         "--duration 0: expected a time in seconds above 0 and at most 1000000000, such as 5 or "
         "0.25"},
        // Its milliseconds would wrap past 64 bits.
        {{"--driver", "demo", "--duration", "18446744073709553"},
         "--duration 18446744073709553: expected a time in seconds above 0 and at most "
         "1000000000, such as 5 or 0.25"},
        {{"--driver", "demo", "--samples", "0"}, "--samples 0: expected a whole number above 0"},
        {{"-x", "a.vcd"}, "unknown option -x"},
        {{"--run", "true", "a.vcd"},
         "--run runs its command during a live capture: give --driver with it"},
        {{"--driver", "demo", "--after", "1"}, "--after is for --run"},
        {{"--driver", "demo", "--run", ""}, "--run: expected a command"},
        {{"--driver", "demo", "--run", "true", "--after", "-1"},
         "--after -1: expected a time in seconds, at most 1000000000, such as 0.5 or 2"},
        {{"--port-base", "0xD011", "a.log"},
         "--port-base 0xD011: expected a multiple of 4 from 0x100 to 0xFFF8, in hexadecimal with "
         "0x (0xD010) or in decimal (53264)"},
        {{"--port-base", "", "a.log"},
         "--port-base : expected a multiple of 4 from 0x100 to 0xFFF8, in hexadecimal with 0x "
         "(0xD010) or in decimal (53264)"},
        {{"--lines", "5,2", "a.sr"},
         "--lines 5,2: expected auto, or CE,CL,DI as channel names or numbers, such as 5,~2,0"},
        {{"--lines", "5,2,0,1", "a.sr"},
         "--lines 5,2,0,1: expected auto, or CE,CL,DI as channel names or numbers, such as "
         "5,~2,0"},
        {{"--lines", "5,,0", "a.sr"},
         "--lines 5,,0: expected auto, or CE,CL,DI as channel names or numbers, such as 5,~2,0"},
        {{"--lines", "5,2,0", "--cl", "3", "a.sr"},
         "--lines gives the three lines: give no --ce, --cl or --di with it"},
        {{"--driver", "demo", "--port-base", "0xD010"},
         "--port-base is for port traces (access-log and qemu-trace)"},
    };
    // The expected message also names the row in a failure. Options and error are made anew in
    // each pass, so nothing from one refusal can reach the next.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.error);
        decode_options options;
        std::string error;
        EXPECT_FALSE(parse(entry.words, &options, &error));
        EXPECT_EQ(error, entry.error);
    }
}

// The forms LC75824_PORT_BASE takes; 0x378 when not given.
TEST(DecodeOptions, ReadsThePortBaseAsTheSettingDoes) {
    decode_options options;
    std::string error;
    ASSERT_TRUE(parse({"a.log"}, &options, &error)) << error;
    EXPECT_FALSE(options.port_base_given);
    EXPECT_EQ(options.port_base, 0x378u);
    // The three texts are one number: 0xD010 is 13 * 4096 + 16 = 53264. The digits and the x may
    // be in either case.
    for (const char* text : {"0xd010", "0XD010", "53264"}) {
        ASSERT_TRUE(parse({"--port-base", text, "a.log"}, &options, &error)) << error;
        EXPECT_TRUE(options.port_base_given);
        EXPECT_EQ(options.port_base, 0xD010u) << text;
    }
}

// Seconds are kept as whole milliseconds, so 0.25 gives 250.
TEST(DecodeOptions, ReadsDurationsToTheMillisecond) {
    decode_options options;
    std::string error;
    ASSERT_TRUE(parse({"--driver", "demo", "--duration", "0.25"}, &options, &error)) << error;
    EXPECT_EQ(options.duration_ms, 250u);
    ASSERT_TRUE(parse({"--driver", "demo", "--duration", "12"}, &options, &error)) << error;
    EXPECT_EQ(options.duration_ms, 12000u);
    ASSERT_TRUE(parse({"--driver", "demo", "--duration", "1000000000"}, &options, &error)) << error;
    // The longest duration allowed, 10^9 s, is 10^12 ms and needs more than 32 bits.
    EXPECT_EQ(options.duration_ms, 1000000000000u);
    // A tenth of a millisecond is refused and not rounded down to 0.
    EXPECT_FALSE(parse({"--driver", "demo", "--duration", "0.0001"}, &options, &error));
}

TEST(DecodeOptions, RunsACommandWithItsMargin) {
    decode_options options;
    std::string error;
    ASSERT_TRUE(parse({"--driver", "demo", "--run", "lc75824-test <entries.txt"}, &options, &error))
        << error;
    // The command stays one string, with its space and its redirection sign as given.
    EXPECT_EQ(options.run, "lc75824-test <entries.txt");
    EXPECT_EQ(options.after_ms, run_after_default_ms);
    ASSERT_TRUE(parse({"--driver", "demo", "--run", "true", "--after", "0"}, &options, &error))
        << error;
    // Zero is a valid margin, though not a valid duration, and it must not be mistaken for "not
    // given", which yields run_after_default_ms.
    EXPECT_EQ(options.after_ms, 0u);
    ASSERT_TRUE(parse({"--driver", "demo", "--run", "true", "--after", "2.5"}, &options, &error))
        << error;
    EXPECT_EQ(options.after_ms, 2500u);
}

} // namespace
