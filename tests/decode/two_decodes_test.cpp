// Two decodes in one process, each with every output the decoder writes (the transfer log on
// standard output, the JSON records, both panels, the summary on standard error), give the
// bytes that two processes give: each decode's chip model, its outputs and their registry are
// its own, so nothing of the first decode reaches the second.
#include "decode/decoder.h"
#include "decode/options.h"
#include "tests/common/files.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one decode wrote: its status, its two streams and its three files.
struct decode_outputs {
    int status = -1;
    std::string out, err, json, svg, text;
};

// A hand-made capture, decoded with every output on: in order, two captures whose transfers,
// anomalies, display memory and units differ, so that a second decode seeing anything of the
// first would say so in every output.
struct capture_case {
    const char* scenario; // make_capture's
    const char* kind;     // the file of it decoded: "access" (a port trace) or "vcd"
};
const capture_case captures[] = {{"anomalies", "access"}, {"glitch", "vcd"}};

class TwoDecodes : public testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("two-decodes-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string make(const capture_case& c) const {
        std::string vcd = path(std::string(c.scenario) + ".vcd");
        std::string access = path(std::string(c.scenario) + ".log");
        run_result made =
            run_program({MAKE_CAPTURE_PATH, c.scenario, "--vcd", vcd, "--access", access}, "");
        EXPECT_EQ(made.status, 0) << made.err;
        return std::string(c.kind) == "vcd" ? vcd : access;
    }

    // The options of a decode of `capture` whose files are named after `prefix`.
    std::vector<std::string> arguments(const std::string& prefix,
                                       const std::string& capture) const {
        return {"lc75824-decode",      "--json", path(prefix + ".json"), "--svg",
                path(prefix + ".svg"), "--text", path(prefix + ".txt"),  capture};
    }

    decode_outputs files_of(const std::string& prefix, decode_outputs result) const {
        result.json = read_file(path(prefix + ".json"));
        result.svg = read_file(path(prefix + ".svg"));
        result.text = read_file(path(prefix + ".txt"));
        return result;
    }

    decode_outputs in_a_process(const std::string& prefix, const std::string& capture) const {
        std::vector<std::string> command = arguments(prefix, capture);
        command[0] = DECODE_PATH;
        run_result run = run_program(command, "");
        return files_of(prefix, {run.status, run.out, run.err, "", "", ""});
    }

    // decoder_run in this process, its standard streams into files for the length of it.
    decode_outputs in_this_process(const std::string& prefix, const std::string& capture) const {
        std::vector<std::string> words = arguments(prefix, capture);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        decode_options options;
        std::string error;
        EXPECT_TRUE(options_parse(static_cast<int>(words.size()), argv.data(), &options, &error))
            << error;
        std::string out_path = path(prefix + ".out");
        std::string err_path = path(prefix + ".err");
        std::fflush(stdout);
        std::fflush(stderr);
        int saved_out = dup(STDOUT_FILENO);
        int saved_err = dup(STDERR_FILENO);
        std::FILE* out = std::fopen(out_path.c_str(), "wb");
        std::FILE* err = std::fopen(err_path.c_str(), "wb");
        EXPECT_TRUE(out != nullptr && err != nullptr);
        if (out == nullptr || err == nullptr)
            return {};
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        int status = decoder_run(options);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out, STDOUT_FILENO);
        dup2(saved_err, STDERR_FILENO);
        close(saved_out);
        close(saved_err);
        std::fclose(out);
        std::fclose(err);
        return files_of(prefix, {status, read_file(out_path), read_file(err_path), "", "", ""});
    }
};

void expect_same(const decode_outputs& got, const decode_outputs& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, want.out) << "the transfer log";
    EXPECT_EQ(got.err, want.err) << "the summary";
    EXPECT_EQ(got.json, want.json);
    EXPECT_EQ(got.svg, want.svg);
    EXPECT_EQ(got.text, want.text);
}

TEST_F(TwoDecodes, InOneProcessGiveTheFilesOfTwoProcesses) {
    std::vector<decode_outputs> processes;
    std::vector<std::string> inputs;
    for (const capture_case& c : captures) {
        inputs.push_back(make(c));
        processes.push_back(in_a_process(std::string("process-") + c.scenario, inputs.back()));
        const decode_outputs& run = processes.back();
        SCOPED_TRACE(c.scenario);
        // Every output written, so that equal outputs below are worth something.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("latched\n"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("transfers"), std::string::npos) << run.err;
        EXPECT_NE(run.json.find("\"transfer\":1"), std::string::npos) << run.json;
        EXPECT_NE(run.svg.find("class=\"lit\""), std::string::npos);
        EXPECT_NE(run.text.find('#'), std::string::npos) << run.text;
    }
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_NE(processes[0].out, processes[1].out);
    EXPECT_NE(processes[0].text, processes[1].text);

    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(captures[i].scenario);
        expect_same(in_this_process(std::string("here-") + captures[i].scenario, inputs[i]),
                    processes[i]);
    }
}

} // namespace
