// The built tool run as the operator runs it, over its real standard input and output, on the
// virtual port: whole transcripts compared byte for byte, the exit status, and the port
// library's access log.
#include "expected.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The log must hold the open's read of the control register (the lines' direction; bit 5 is
// clear on the virtual chip, so nothing is written back), then writes to the first port's data
// register alone, in the order and with the values expected.
void expect_log(const fs::path& log, const std::vector<uint8_t>& writes) {
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "in 0x037a 0x0000") << "the open's look at the data lines' direction";
    size_t n = 0;
    while (std::getline(in, line)) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "out 0x0378 0x%04x",
                      n < writes.size() ? writes[n] : 0xFFFF);
        ASSERT_EQ(line, expected) << "access " << n;
        ++n;
    }
    EXPECT_EQ(n, writes.size());
}

struct session_case {
    const char* name;
    expected_run (*expected)();
    // Prompts shown after `expected`'s steps and left unanswered: the input ends there.
    std::vector<const char*> unanswered = {};
};

// Command 5's two questions: the byte index and the value.
void segment_prompts(expected_run& e) {
    text(e, index_prompt);
    text(e, byte_value_prompt);
}

expected_run end_at_first_menu() {
    return startup();
}

expected_run other_entries_ignored() {
    expected_run e = startup();
    for (int i = 0; i < 4; ++i)
        status_and_menu(e);
    return e;
}

expected_run zone3_segment() {
    expected_run e = startup();
    text(e, zone_prompt);
    e.zone = 3;
    status_and_menu(e);
    segment_prompts(e);
    e.buffer[1] = 0xFF;
    frame(e, 3);
    EXPECT_EQ(e.writes.back(), 1) << "DD 3 leaves DI high";
    status_and_menu(e);
    return e;
}

// Command 3: one value after another, each costing a configure and a frame of the buffer.
void fixed_ports_values(expected_run& e, int count, std::initializer_list<int> values) {
    text(e, port_count_prompt);
    for (int v : values) {
        text(e, value_prompt);
        configure(e, count, false);
        e.buffer[0] = static_cast<uint8_t>(v);
        frame(e, 0);
    }
}

expected_run fixed_ports() {
    expected_run e = startup();
    size_t before = e.writes.size();
    fixed_ports_values(e, 12, {5, 200});
    EXPECT_EQ(e.writes.size() - before, 2u * 439u);
    EXPECT_EQ(e.control, 0x38);
    status_and_menu(e); // shows c8 as byte 0
    return e;
}

expected_run fixed_ports_twice() {
    expected_run e = startup();
    fixed_ports_values(e, 0, {7, 200});
    status_and_menu(e);
    fixed_ports_values(e, 1, {200});
    status_and_menu(e);
    return e;
}

expected_run port_count_200_ends() {
    expected_run e = startup();
    fixed_ports_values(e, 200, {200});
    EXPECT_EQ(e.control, 0xB0);
    return e; // the count went into the menu choice: the run ends without another menu
}

expected_run osc_stop_then_segment() {
    expected_run e = startup();
    configure(e, 0, true);
    status_and_menu(e);
    segment_prompts(e);
    e.buffer[0] = 170;
    frame(e, 0); // carries the oscillator stop, 0xA0
    status_and_menu(e);
    return e;
}

expected_run init_after_osc_stop() {
    expected_run e = startup();
    configure(e, 0, true);
    status_and_menu(e);
    configure(e, 0, false);
    status_and_menu(e);
    segment_prompts(e);
    e.buffer[2] = 3;
    frame(e, 0);
    status_and_menu(e);
    return e;
}

expected_run byte7_not_sent() {
    expected_run e = startup();
    segment_prompts(e);
    e.buffer[7] = 99;
    frame(e, 0);
    status_and_menu(e);
    return e;
}

expected_run index_out_of_range() {
    expected_run e = startup();
    for (int i = 0; i < 2; ++i) { // indices 8 and -1: the value is asked, nothing happens
        segment_prompts(e);
        status_and_menu(e);
    }
    return e;
}

expected_run index_200_ends() {
    expected_run e = startup();
    segment_prompts(e);
    return e;
}

expected_run zone_low_bits() {
    expected_run e = startup();
    text(e, zone_prompt);
    e.zone = 259; // shown and sent as 3
    status_and_menu(e);
    segment_prompts(e);
    e.buffer[0] = 1;
    frame(e, 3);
    status_and_menu(e);
    return e;
}

expected_run rejected_menu() {
    expected_run e = startup();
    for (int i = 0; i < 4; ++i)
        status_and_menu(e);
    return e;
}

expected_run rejected_zone() {
    expected_run e = startup();
    text(e, zone_prompt);
    text(e, zone_prompt);
    e.zone = 2;
    status_and_menu(e);
    return e;
}

expected_run rejected_index() {
    expected_run e = startup();
    status_and_menu(e);
    text(e, index_prompt);
    segment_prompts(e);
    e.buffer[1] = 2;
    frame(e, 0);
    status_and_menu(e);
    return e;
}

expected_run rejected_value() {
    expected_run e = startup();
    text(e, port_count_prompt);
    text(e, value_prompt); // "q" is refused and the value asked again
    text(e, value_prompt);
    configure(e, 1, false);
    e.buffer[0] = 200;
    frame(e, 0);
    status_and_menu(e);
    return e;
}

expected_run entries_on_one_line() {
    expected_run e = startup();
    text(e, zone_prompt);
    e.zone = 2;
    status_and_menu(e);
    segment_prompts(e);
    e.buffer[1] = 0xFF;
    frame(e, 2);
    status_and_menu(e);
    return e;
}

// The input ends at each of the prompts: nothing more is sent, and the run ends as 200 ends it.
const session_case input_ends[] = {
    {"eof_at_menu", startup},
    {"eof_at_zone", startup, {zone_prompt}},
    {"eof_at_port_count", startup, {port_count_prompt}},
    {"eof_at_value", startup, {port_count_prompt, value_prompt}},
    {"eof_at_second_value",
     [] {
         expected_run e = startup();
         fixed_ports_values(e, 4, {9});
         return e;
     },
     {value_prompt}},
    {"eof_at_byte_value", startup, {index_prompt, byte_value_prompt}},
};

expected_run expected_of(const session_case& c) {
    expected_run e = c.expected();
    for (const char* prompt : c.unanswered)
        text(e, prompt);
    return e;
}

class Session : public testing::TestWithParam<session_case> {};

TEST_P(Session, TranscriptAndPortWritesAreExact) {
    const session_case& c = GetParam();
    std::string input = read_file(fs::path(SESSIONS_DIR) / (std::string(c.name) + ".in"));
    expected_run e = expected_of(c);
    fs::path log = scratch(std::string(c.name) + ".log");
    fs::remove(log);
    run_result r = run_program({TOOL_PATH}, input, {{"VCHIP_LOG=" + log.string()}, ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, virtual_chip_notice);
    EXPECT_EQ(r.out, e.out);
    expect_log(log, e.writes);
}

#define SESSION(name)                                                                              \
    session_case {                                                                                 \
#name, name                                                                                \
    }

// Every session of sessions/.
std::vector<session_case> all_sessions() {
    std::vector<session_case> all = {SESSION(end_at_first_menu),     SESSION(other_entries_ignored),
                                     SESSION(zone3_segment),         SESSION(fixed_ports),
                                     SESSION(fixed_ports_twice),     SESSION(port_count_200_ends),
                                     SESSION(osc_stop_then_segment), SESSION(init_after_osc_stop),
                                     SESSION(byte7_not_sent),        SESSION(index_out_of_range),
                                     SESSION(index_200_ends),        SESSION(zone_low_bits),
                                     SESSION(rejected_menu),         SESSION(rejected_zone),
                                     SESSION(rejected_index),        SESSION(rejected_value),
                                     SESSION(entries_on_one_line)};
    all.insert(all.end(), std::begin(input_ends), std::end(input_ends));
    return all;
}

INSTANTIATE_TEST_SUITE_P(, Session, testing::ValuesIn(all_sessions()),
                         [](const testing::TestParamInfo<session_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// A session saved with a UTF-8 byte order mark (PowerShell 5's Set-Content -Encoding UTF8,
// Notepad's "UTF-8 with BOM") runs exactly as the same session without it, from a pipe and
// from a file.
TEST(Encoding, ByteOrderMarkIsSkipped) {
    for (const session_case& c : {SESSION(zone3_segment), SESSION(fixed_ports)}) {
        std::string input = read_file(fs::path(SESSIONS_DIR) / (std::string(c.name) + ".in"));
        expected_run e = expected_of(c);
        fs::path script = scratch(std::string(c.name) + ".bom.in");
        std::ofstream(script, std::ios::binary) << "\xEF\xBB\xBF" << input;
        for (bool from_file : {false, true}) {
            fs::path log = scratch(std::string(c.name) + ".bom.log");
            fs::remove(log);
            run_options options{{"VCHIP_LOG=" + log.string()}, ""};
            run_result r = from_file ? run_program({"/bin/sh", "-c", "exec \"$0\" < \"$1\"",
                                                    TOOL_PATH, script.string()},
                                                   "", options)
                                     : run_program({TOOL_PATH}, read_file(script), options);
            SCOPED_TRACE(std::string(c.name) + (from_file ? " from a file" : " from a pipe"));
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, virtual_chip_notice);
            EXPECT_EQ(r.out, e.out);
            expect_log(log, e.writes);
        }
    }
}

// A script saved as UTF-16 (PowerShell 5's ">") is refused whole with a message naming the
// encoding. From a file the port is never touched; a pipe's first bytes come only after the
// tool has started, so there the start-up transfer has gone out, and nothing after it.
TEST(Encoding, Utf16IsRefused) {
    const std::pair<std::string, const char*> scripts[] = {
        {std::string("\xFF\xFE"
                     "5\0\n\0"
                     "1\0\n\0",
                     10),
         "little-endian"},
        {std::string("\xFE\xFF\0"
                     "5\0\n\0"
                     "1\0\n",
                     10),
         "big-endian"},
    };
    for (const auto& [input, order] : scripts) {
        fs::path script = scratch("utf16.in");
        std::ofstream(script, std::ios::binary) << input;
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(std::string(order) + (from_file ? " from a file" : " from a pipe"));
            fs::path log = scratch("utf16.log");
            fs::remove(log);
            run_options options{{"VCHIP_LOG=" + log.string()}, ""};
            run_result r = from_file ? run_program({"/bin/sh", "-c", "exec \"$0\" < \"$1\"",
                                                    TOOL_PATH, script.string()},
                                                   "", options)
                                     : run_program({TOOL_PATH}, input, options);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("lc75824-test: the input is UTF-16 (" + std::string(order)),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("save the script as ANSI or UTF-8"), std::string::npos);
            if (from_file) {
                EXPECT_EQ(r.out, "");
                EXPECT_FALSE(fs::exists(log) && fs::file_size(log) != 0) << "the port was used";
            } else {
                expected_run e = startup();
                EXPECT_EQ(r.out, e.out);
                expect_log(log, e.writes);
            }
        }
    }
}

// The tool run by the shell with its standard streams as `redirection` makes them.
run_result run_redirected(const std::string& redirection, const std::string& input,
                          const run_options& options) {
    return run_program({"/bin/sh", "-c", "exec \"$0\" " + redirection, TOOL_PATH}, input, options);
}

// Started with a standard stream closed, the tool gives it the null device before the port
// library opens its files, so none of them takes the stream's place: the access log holds
// accesses only, the session runs as with the stream open.
TEST(Streams, ClosedStandardStreamsGetTheNullDevice) {
    std::string input = read_file(fs::path(SESSIONS_DIR) / "zone3_segment.in");
    expected_run e = zone3_segment();
    struct closed_case {
        const char* redirection;
        std::string input;
        int status;
        std::string out;
        std::vector<uint8_t> writes;
    };
    const closed_case cases[] = {
        {">&-", input, 0, "", e.writes},
        {"<&-", "", 0, startup().out, startup().writes},
        // What goes to standard error (here the refusal of a UTF-16 pipe) must not land in the
        // log either.
        {"2>&-",
         std::string("\xFF\xFE"
                     "5\0\n\0",
                     6),
         1, startup().out, startup().writes},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.redirection);
        fs::path log = scratch("closed.log");
        fs::remove(log);
        run_result r = run_redirected(c.redirection, c.input, {{"VCHIP_LOG=" + log.string()}, ""});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, std::string(c.redirection) == "2>&-" ? "" : virtual_chip_notice);
        expect_log(log, c.writes);
    }
}

// A standard output that cannot take the text: the session still runs (the chip gets every
// transfer), the first failure is said once, and the status says it went wrong.
TEST(Streams, WriteErrorIsReportedOnceAndTheSessionRuns) {
    for (const char* session : {"zone3_segment", "port_count_200_ends"}) {
        SCOPED_TRACE(session);
        std::string input = read_file(fs::path(SESSIONS_DIR) / (std::string(session) + ".in"));
        expected_run e =
            std::string(session) == "zone3_segment" ? zone3_segment() : port_count_200_ends();
        fs::path log = scratch("full.log");
        fs::remove(log);
        run_result r = run_redirected("> /dev/full", input, {{"VCHIP_LOG=" + log.string()}, ""});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  virtual_chip_notice + "lc75824-test: standard output: No space left on device\n");
        expect_log(log, e.writes);
    }
}

// A standard input that cannot be read (a directory) is said and ends the session as the end
// of the input does, with status 1.
TEST(Streams, ReadErrorIsReportedAndEndsTheSession) {
    fs::path log = scratch("eisdir.log");
    fs::remove(log);
    run_result r = run_redirected("< /", "", {{"VCHIP_LOG=" + log.string()}, ""});
    expected_run e = startup();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, virtual_chip_notice + "lc75824-test: standard input: Is a directory\n");
    EXPECT_EQ(r.out, e.out);
    expect_log(log, e.writes);
}

// Each prompt must be on the pipe before the tool waits for its answer.
TEST(Interactive, EveryPromptArrivesBeforeItsEntryIsAwaited) {
    session s = start_program(TOOL_PATH);
    const std::pair<const char*, const char*> dialogue[] = {
        {"  choix (tout en decimal) ", "4\n"},
        {zone_prompt, "1\n"},
        {"  choix (tout en decimal) ", "5\n"},
        {index_prompt, "2\n"},
        {byte_value_prompt, "9\n"},
        {"  choix (tout en decimal) ", "3\n"},
        {port_count_prompt, "2\n"},
        {value_prompt, "1\n"},
        {value_prompt, "200\n"},
        {"  choix (tout en decimal) ", "200\n"},
    };
    for (const auto& [prompt, answer] : dialogue) {
        ASSERT_TRUE(wait_for(s, prompt, 20)) << "waiting for: " << prompt;
        send(s, answer);
    }
    EXPECT_EQ(finish(s), 0);
}

} // namespace
