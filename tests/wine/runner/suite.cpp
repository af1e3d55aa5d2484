/*
 * Starts the programs a case needs and supplies what its checks compare. Both ways of starting a
 * program build their options in one helper and pass the result through another that reports
 * time-outs. The rest prepares scratch folders, path names and chip settings for those runs, then
 * picks the data port writes out of the log a run leaves behind. The time-out count is the only
 * state kept here.
 */
#include "suite.h"

#include "text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Atomic because the sessions call run() from several threads at once.
std::atomic<int> timeouts{0};

run_options options_for(const fs::path& cwd, const env_settings& env,
                        std::vector<std::string> dropped) {
    run_options options;
    for (const auto& [name, value] : env)
        options.env.push_back(name + "=" + value);
    options.cwd = cwd.string();
    options.dropped = std::move(dropped);
    options.time_limit = time_limit;
    return options;
}

run_result reported(const std::vector<std::string>& cmd, run_result result) {
    if (!result.timed_out)
        return result;
    timeouts++;
    std::string line = "time-out: killed after " + std::to_string(time_limit) + " s:";
    for (const auto& a : cmd)
        line += " " + a;
    // The whole line goes out in one call, so lines from parallel runs do not mix.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return result;
}

} // namespace

run_result run(const std::vector<std::string>& cmd, const std::string& input, const fs::path& cwd,
               const env_settings& env) {
    return reported(cmd, run_program(cmd, input,
                                     options_for(cwd, env,
                                                 {"VCHIP_", "LD_LIBRARY_PATH=", "WINEPATH=",
                                                  "LC_FIXTURE_MARKER="})));
}

run_result run_from_file(const std::vector<std::string>& cmd, const fs::path& script,
                         const fs::path& cwd, const env_settings& env) {
    run_options options = options_for(cwd, env, {"VCHIP_"});
    options.in_file = script.string();
    return reported(cmd, run_program(cmd, {}, options));
}

int timed_out_runs() {
    return timeouts;
}

fs::path source_root() {
    return LC_SOURCE_ROOT;
}

void check(const std::string& name, bool ok, const std::string& detail) {
    if (!ok)
        ADD_FAILURE() << "FAIL " << name << ": " << detail;
}

fs::path folder(const wine_suite& suite, const std::string& name,
                std::initializer_list<fs::path> files) {
    fs::path d = suite.work / name;
    // create_directories returns false for a folder that is already there, so a name can be used
    // once per scratch folder and no case sees another's leftovers.
    if (!fs::create_directories(d))
        throw std::runtime_error("folder " + d.string() + " exists already");
    for (const auto& f : files)
        fs::copy_file(f, d / f.filename());
    return d;
}

std::string unix_path(const fs::path& path) {
    return path.string();
}

std::string win_path(const fs::path& path) {
    // weakly_canonical accepts a path whose last parts do not exist yet, as with a log still to be
    // written: /tmp/w/access.log gives Z:/tmp/w/access.log.
    return "Z:" + fs::weakly_canonical(fs::absolute(path)).string();
}

std::string win_name(const fs::path& path) {
    std::string name = win_path(path);
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

bool is_wow64() {
    const char* prefix = std::getenv("WINEPREFIX");
    // Without WINEPREFIX the answer is false; Wine's default prefix is not looked at.
    return prefix != nullptr && fs::is_directory(fs::path(prefix) / "drive_c/windows/syswow64");
}

env_settings all_chip_outputs(const fs::path& folder, std::string (*name_of)(const fs::path&)) {
    env_settings env;
    for (const auto& o : chip_outputs)
        env[o.setting] = name_of(folder / o.file);
    env["VCHIP_VCD_STEP"] = "1000"; // waveform times from the write count, not the clock
    return env;
}

std::vector<std::string> data_writes(const fs::path& log) {
    std::vector<std::string> writes;
    std::optional<std::string> data = read_or_none(log);
    // A missing log gives the same empty list as a log without writes, so callers must test for
    // empty before they compare two lists.
    if (!data)
        return writes;
    for (const std::string& line : lines_of(*data))
        if (line.starts_with("out 0x0378 "))
            writes.push_back(line);
    return writes;
}

std::string native_opened(const wine_suite& suite) {
    return run({suite.native_exe.string()}, "200\n").out;
}
