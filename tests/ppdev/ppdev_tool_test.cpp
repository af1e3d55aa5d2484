// The real tool over the hardware port library and the fake ppdev driver, run as the operator
// runs it: the same session on the virtual port for comparison, the refusals the operator sees
// when the port cannot be had, and the installed tool choosing its port library.
#include "background.h"
#include "library_texts.h"
#include "record.h"
#include "tests/common/claimed_session.h"
#include "tests/common/operator_texts.h"
#include "tests/common/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A "200" session's driver requests: open, claim, the open's read of the control register (the
// data lines' direction), the start-up transfer's 220 data writes, release, close.
constexpr size_t session_requests = 5 + 220;

using lines = std::vector<std::string>;

using operator_texts::open_failed;

struct fake_port {
    fs::path dir;
    fs::path record;
    fs::path proc;
};

fake_port make_fake_port(const std::string& name) {
    fake_port port{scratch_dir(name), {}, {}};
    port.record = port.dir / "record";
    port.proc = port.dir / "proc";
    fs::create_directories(port.proc);
    return port;
}

// What the tool needs to run on the hardware library over the fake driver, plus `extra`.
run_options hardware_env(const fake_port& port, const char* library_dir,
                         std::vector<std::string> extra = {}) {
    std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_PPDEV,
        "FAKE_PPDEV_RECORD=" + port.record.string(),
        "FAKE_PPDEV_PROC=" + port.proc.string(),
    };
    if (library_dir != nullptr)
        env.push_back(std::string("LD_LIBRARY_PATH=") + library_dir);
    env.insert(env.end(), extra.begin(), extra.end());
    return {env, ""};
}

// The line changes the tool echoes: runs of at least 100 "d " with d a line byte (0..7). Every
// transfer is 219 or 220 line changes, and no other text of the tool has such a run.
std::vector<unsigned> trace_of(const std::string& out) {
    std::vector<unsigned> trace;
    auto token_at = [&](size_t i) {
        return i + 1 < out.size() && out[i] >= '0' && out[i] <= '7' && out[i + 1] == ' ';
    };
    size_t i = 0;
    while (i < out.size()) {
        size_t end = i;
        while (token_at(end))
            end += 2;
        if ((end - i) / 2 >= 100) {
            for (size_t k = i; k < end; k += 2)
                trace.push_back(static_cast<unsigned>(out[k] - '0'));
        }
        i = end > i ? end : i + 1;
    }
    return trace;
}

// The value at the end of each line ("PPWDATA /dev/parport0 0x05", "out 0x0378 0x0005").
std::vector<unsigned> values_of(const lines& found) {
    std::vector<unsigned> values;
    for (const std::string& line : found)
        values.push_back(
            static_cast<unsigned>(std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16)));
    return values;
}

// Commands 1 to 5, zones 0 and 1, and the end entry after a fixed-port count.
const char session_input[] = "1\n2\n4\n0\n5\n0\n170\n5\n6\n15\n4\n1\n5\n2\n51\n"
                             "3\n2\n85\n200\n200\n";

// The virtual chip's access log past the open's read of the control register, which comes
// first (bit 5 is clear there: nothing is written back).
lines virtual_chip_writes(const fs::path& log) {
    lines accesses = read_record(log);
    EXPECT_FALSE(accesses.empty());
    if (accesses.empty())
        return accesses;
    EXPECT_EQ(accesses.front(), "in 0x037a 0x0000") << "the open's look at the data lines";
    accesses.erase(accesses.begin());
    return accesses;
}

TEST(HardwareTool, SessionWritesTheTracedLineChangesOneRequestEach) {
    fake_port port = make_fake_port("session");
    run_result hardware = run_program({TOOL_PATH}, session_input, hardware_env(port, HARDWARE_DIR));

    fs::path vchip_log = port.dir / "vchip.log";
    run_result chip = run_program(
        {TOOL_PATH}, session_input,
        {{std::string("LD_LIBRARY_PATH=") + VIRTUAL_DIR, "VCHIP_LOG=" + vchip_log.string()}, ""});

    ASSERT_EQ(hardware.status, 0) << hardware.err;
    ASSERT_EQ(chip.status, 0) << chip.err;
    EXPECT_EQ(hardware.err, library_texts::claimed());
    EXPECT_EQ(hardware.out, chip.out);

    std::vector<unsigned> trace = trace_of(hardware.out);
    // Start-up and commands 1 and 2 send 220 line changes each, the three commands 5 a frame of
    // 219 each, and command 3 a configuration and a frame for each of its two values.
    ASSERT_EQ(trace.size(), 3 * 220u + 3 * 219u + 2 * (220u + 219u));

    lines record = read_record(port.record);
    lines writes;
    ASSERT_NO_FATAL_FAILURE(expect_claimed_session(record, &writes));
    EXPECT_EQ(values_of(writes), trace);

    lines chip_writes;
    ASSERT_NO_FATAL_FAILURE(chip_writes = virtual_chip_writes(vchip_log));
    EXPECT_EQ(requests_named(chip_writes, "out 0x0378"), chip_writes);
    EXPECT_EQ(values_of(chip_writes), trace);

    RecordProperty("line_changes", static_cast<int>(trace.size()));
    RecordProperty("driver_requests", static_cast<int>(record.size()));
}

struct refusal_case {
    const char* name;
    const char* devices; // the devices that exist
    const char* fault;   // FAKE_PPDEV_FAULT, or null
    const char* setting; // LC75824_PARPORT, or null
    const char* message;
    lines record;
};

#define LOAD_MODULES                                                                               \
    "load the kernel modules ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)"
#define JOIN_GROUP                                                                                 \
    "join the group that owns the device, usually lp (sudo usermod -aG lp $USER, then log in "     \
    "again)"
#define PORT_HELD "another program or driver holds the port"
#define HELD_EXCLUSIVELY "another program or driver holds the port exclusively"
#define NOT_PPDEV                                                                                  \
    "it is not a parallel port the kernel's ppdev driver serves (USB printer adapters cannot "     \
    "drive the lines one by one)"

const refusal_case refusal_cases[] = {
    {"missing",
     "",
     nullptr,
     nullptr,
     "inpout32: cannot open /dev/parport0: No such file or directory; " LOAD_MODULES,
     {"open /dev/parport0 ENOENT"}},
    {"no_driver",
     "/dev/parport0",
     "open:ENODEV",
     nullptr,
     "inpout32: cannot open /dev/parport0: No such device; " LOAD_MODULES,
     {"open /dev/parport0 ENODEV"}},
    {"no_port_behind_the_device",
     "/dev/parport0",
     "open:ENXIO",
     nullptr,
     "inpout32: cannot open /dev/parport0: No such device or address; " LOAD_MODULES,
     {"open /dev/parport0 ENXIO"}},
    {"not_permitted",
     "/dev/parport0",
     "open:EACCES",
     nullptr,
     "inpout32: cannot open /dev/parport0: Permission denied; " JOIN_GROUP,
     {"open /dev/parport0 EACCES"}},
    {"operation_not_permitted",
     "/dev/parport0",
     "open:EPERM",
     nullptr,
     "inpout32: cannot open /dev/parport0: Operation not permitted; " JOIN_GROUP,
     {"open /dev/parport0 EPERM"}},
    {"busy_at_open",
     "/dev/parport0",
     "open:EBUSY",
     nullptr,
     "inpout32: cannot open /dev/parport0: Device or resource busy; " PORT_HELD,
     {"open /dev/parport0 EBUSY"}},
    {"claim_held_exclusively",
     "/dev/parport0",
     "claim:ENXIO",
     nullptr,
     "inpout32: cannot claim /dev/parport0: No such device or address; " HELD_EXCLUSIVELY,
     {"open /dev/parport0", "PPCLAIM /dev/parport0 ENXIO", "close /dev/parport0"}},
    // A device node of another driver under a ppdev name, such as a USB printer adapter's.
    {"claim_unknown_to_the_driver",
     "/dev/parport0",
     "claim:ENOTTY",
     nullptr,
     "inpout32: cannot claim /dev/parport0: Inappropriate ioctl for device; " NOT_PPDEV,
     {"open /dev/parport0", "PPCLAIM /dev/parport0 ENOTTY", "close /dev/parport0"}},
    {"claim_request_refused",
     "/dev/parport0",
     "claim:EINVAL",
     nullptr,
     "inpout32: cannot claim /dev/parport0: Invalid argument; " NOT_PPDEV,
     {"open /dev/parport0", "PPCLAIM /dev/parport0 EINVAL", "close /dev/parport0"}},
    // Past the fake driver: the real /dev/null answers PPCLAIM itself. The fake /proc has no
    // port here: the refusals of a device named end with how to get one.
    {"setting_names_no_parallel_port",
     "/dev/parport0",
     nullptr,
     "/dev/null",
     "inpout32: cannot claim /dev/null (LC75824_PARPORT): Inappropriate ioctl for "
     "device; " NOT_PPDEV "; the kernel reports no parallel port; " LOAD_MODULES,
     {}},
    {"setting_names_a_missing_device",
     "/dev/parport0",
     nullptr,
     "/dev/parport3",
     "inpout32: cannot open /dev/parport3 (LC75824_PARPORT): No such file or directory; the kernel "
     "reports no parallel port; " LOAD_MODULES,
     {"open /dev/parport3 ENOENT"}},
};

void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

class HardwareToolRefusal : public testing::TestWithParam<refusal_case> {};

TEST_P(HardwareToolRefusal, SaysWhyAndTheToolReportsTheFailedOpen) {
    const refusal_case& c = GetParam();
    fake_port port = make_fake_port(std::string("refusal-") + c.name);
    std::vector<std::string> extra = {std::string("FAKE_PPDEV_DEVICES=") + c.devices};
    if (c.fault != nullptr)
        extra.push_back(std::string("FAKE_PPDEV_FAULT=") + c.fault);
    if (c.setting != nullptr)
        extra.push_back(std::string("LC75824_PARPORT=") + c.setting);

    run_result run = run_program({TOOL_PATH}, "200\n", hardware_env(port, HARDWARE_DIR, extra));
    EXPECT_EQ(run.out, open_failed);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, std::string(c.message) + "\n");
    EXPECT_EQ(read_record(port.record), c.record);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardwareToolRefusal, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The kernel's note of the port's holder, as the fake /proc serves it.
void write_holder(const fake_port& port, const char* holder) {
    fs::path devices = port.proc / "parport0" / "devices";
    fs::create_directories(devices);
    std::ofstream(devices / "active") << holder << '\n';
}

const std::string wait_message = "inpout32: /dev/parport0 is held by ppdev0; waiting for it to be "
                                 "released (Ctrl+C ends the wait)\n";

// Claiming a held port would put the tool to sleep in the driver with its request lock held, so
// the holder could not release: the fake driver fails such a claim and records it.
TEST(HardwareToolWait, WaitsUntilTheHolderReleasesThenClaims) {
    fake_port port = make_fake_port("wait");
    write_holder(port, "ppdev0");
    background_run run =
        start_in_background(TOOL_PATH, "200\n", hardware_env(port, HARDWARE_DIR).env, port.dir);
    ASSERT_TRUE(file_shows(run.err, wait_message, 20)) << file_text(run.err);
    // Still waiting, and no claim tried, a while after saying so.
    usleep(300 * 1000);
    EXPECT_EQ(read_record(port.record), lines{"open /dev/parport0"});
    write_holder(port, "none");
    ending end = wait_for_end(run, 20);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(file_text(run.err), wait_message + library_texts::claimed()); // said once
    lines record = read_record(port.record);
    ASSERT_EQ(record.size(), session_requests);
    EXPECT_EQ(record[1], "PPCLAIM /dev/parport0");
    EXPECT_EQ(requests_named(record, "PPWDATA").size(), 220u);
    EXPECT_EQ(record.back(), "close /dev/parport0");
}

TEST(HardwareToolWait, NoteOfAFreePortMeansNoWait) {
    fake_port port = make_fake_port("free");
    write_holder(port, "none");
    run_result run = run_program({TOOL_PATH}, "200\n", hardware_env(port, HARDWARE_DIR));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, library_texts::claimed());
    EXPECT_EQ(read_record(port.record).size(), session_requests);
}

TEST(HardwareToolWait, InterruptEndsTheWaitWithNothingWritten) {
    fake_port port = make_fake_port("wait-interrupted");
    write_holder(port, "ppdev0");
    background_run run =
        start_in_background(TOOL_PATH, "200\n", hardware_env(port, HARDWARE_DIR).env, port.dir);
    ASSERT_TRUE(file_shows(run.err, wait_message, 20)) << file_text(run.err);
    kill(run.pid, SIGINT);
    ending end = wait_for_end(run, 10);
    EXPECT_TRUE(end.ended) << "still waiting after SIGINT";
    EXPECT_TRUE(end.signal == SIGINT || end.status != 0) << end.status;
    lines record = read_record(port.record);
    EXPECT_EQ(requests_named(record, "PPCLAIM"), lines{});
    EXPECT_EQ(requests_named(record, "PPWDATA"), lines{});
    EXPECT_EQ(file_text(run.out).find("0 0 1 3"), std::string::npos) << "a transfer was echoed";
}

// A relative entry is passed over (the current directory must not supply code), so a user who
// names the hardware library's folder that way gets the virtual port next to the tool: say so.
TEST(HardwareTool, RelativeLibraryPathEntriesAreSkippedAloud) {
    fake_port port = make_fake_port("relative");
    fs::path hardware = fs::path(HARDWARE_DIR);
    run_options options = hardware_env(port, nullptr, {"LD_LIBRARY_PATH=hardware::/nowhere"});
    options.cwd = hardware.parent_path().string();
    run_result run = run_program({TOOL_PATH}, "200\n", options);
    EXPECT_EQ(run.status, 0);
    const char* skipped[] = {"lc75824-test: LD_LIBRARY_PATH entry \"hardware\" skipped",
                             "lc75824-test: LD_LIBRARY_PATH entry \"\" (the current folder) "
                             "skipped"};
    for (const char* line : skipped)
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\"/nowhere\""), std::string::npos) << run.err;
    // The hardware library next to the current directory was not loaded.
    EXPECT_EQ(read_record(port.record), lines{});
}

TEST(HardwareTool, DeviceSettingChoosesThePort) {
    fake_port port = make_fake_port("setting");
    write_kernel_base(port.proc, 0, 0x378);
    run_result run = run_program({TOOL_PATH}, "200\n",
                                 hardware_env(port, HARDWARE_DIR,
                                              {"FAKE_PPDEV_DEVICES=/dev/parport0:/dev/parport3",
                                               "LC75824_PARPORT=/dev/parport3"}));
    ASSERT_EQ(run.status, 0) << run.err;
    lines record = read_record(port.record);
    ASSERT_EQ(record.size(), session_requests);
    EXPECT_EQ(record.front(), "open /dev/parport3");
    EXPECT_EQ(requests_named(record, "PPWDATA").size(), 220u);
    for (const std::string& line : record)
        EXPECT_NE(line.find("/dev/parport3"), std::string::npos) << line;
}

// A bare device name is refused, not opened in the folder the tool was started from, even with a
// file of that name there.
TEST(HardwareTool, DeviceSettingOutsideDevIsRefused) {
    fake_port port = make_fake_port("setting-bare");
    write_kernel_base(port.proc, 0, 0x378);
    std::ofstream(port.dir / "parport0") << "";
    run_options options = hardware_env(port, HARDWARE_DIR, {"LC75824_PARPORT=parport0"});
    options.cwd = port.dir.string();
    run_result run = run_program({TOOL_PATH}, "200\n", options);
    EXPECT_EQ(run.out, open_failed);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "inpout32: LC75824_PARPORT is \"parport0\", which is not a device path: it "
                       "must start with /dev/, such as /dev/parport0; " +
                           library_texts::kernel_ports("/dev/parport0 at 0x378"));
    EXPECT_EQ(read_record(port.record), lines{});
}

// An engineer who set the virtual chip's transfer log but got the hardware library is told so at
// start, and no log appears.
TEST(HardwareTool, VirtualChipSettingsAreNamedAsIgnored) {
    fake_port port = make_fake_port("vchip-settings");
    fs::path log = port.dir / "transfers.log";
    run_result run = run_program(
        {TOOL_PATH}, "200\n",
        hardware_env(port, HARDWARE_DIR, {"VCHIP_TRANSFERS=" + log.string(), "VCHIP_VCD="}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              library_texts::ignored_settings("VCHIP_TRANSFERS") + library_texts::claimed());
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(read_record(port.record).size(), session_requests);
}

// A port that refuses every write (gone, or its driver unloaded) still lets the session run as
// the operator sees it; standard error says once why the chip may not follow, and how many
// writes failed when the tool ends.
TEST(HardwareTool, RefusedWritesAreToldOnceAndCountedAtTheEnd) {
    fake_port port = make_fake_port("refused-writes");
    run_result normal = run_program({TOOL_PATH}, "200\n", hardware_env(port, HARDWARE_DIR));
    run_result run = run_program({TOOL_PATH}, "200\n",
                                 hardware_env(port, HARDWARE_DIR, {"FAKE_PPDEV_FAULT=write:EIO"}));
    ASSERT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, normal.out);
    EXPECT_EQ(run.err, library_texts::claimed() +
                           library_texts::write_failed("Input/output error") +
                           library_texts::writes_failed(220, 220));
}

// A card's base that no port of the kernel's has refuses the start, with the kernel's ports and
// their bases for the user to choose from. Only the last line is the library's: the tool may say
// first which base it drives.
TEST(HardwareTool, BaseSettingWithNoPortThereListsTheKernelsPorts) {
    fake_port port = make_fake_port("base-refused");
    write_kernel_base(port.proc, 0, 0x378);
    write_kernel_base(port.proc, 1, 0xD000);
    run_result run = run_program({TOOL_PATH}, "200\n",
                                 hardware_env(port, HARDWARE_DIR,
                                              {"FAKE_PPDEV_DEVICES=/dev/parport0:/dev/parport1",
                                               "LC75824_PORT_BASE=0xD010"}));
    EXPECT_EQ(run.out, open_failed);
    EXPECT_EQ(run.status, 255);
    std::string listed =
        library_texts::no_port_at(0xD010, "/dev/parport0 at 0x378, /dev/parport1 at 0xD000");
    ASSERT_GE(run.err.size(), listed.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - listed.size()), listed);
    EXPECT_EQ(read_record(port.record), lines{});
}

// `cmake --install` lays out the tool and both libraries; the installed tool loads the hardware
// library by default and the virtual port when LD_LIBRARY_PATH names its folder.
TEST(InstalledTool, LoadsTheHardwarePortByDefaultAndTheVirtualOneOnRequest) {
    fake_port port = make_fake_port("install");
    fs::path prefix = port.dir / "prefix";
    run_result install =
        run_program({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.string()}, "", {});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    fs::path tool = prefix / "bin" / "lc75824-test";
    fs::path libraries = prefix / "lib" / "lc75824-test";
    ASSERT_TRUE(fs::exists(tool));
    EXPECT_TRUE(fs::exists(libraries / "libinpout32.so"));
    EXPECT_TRUE(fs::exists(libraries / "virtual" / "libinpout32.so"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "libinpout32.so"));

    run_result hardware = run_program({tool.string()}, "200\n", hardware_env(port, nullptr));
    ASSERT_EQ(hardware.status, 0) << hardware.err;
    lines record = read_record(port.record);
    ASSERT_EQ(record.size(), session_requests);
    EXPECT_EQ(record.front(), "open /dev/parport0");
    EXPECT_EQ(record.back(), "close /dev/parport0");

    // Still over the fake driver, so any reach for the hardware would show in the record.
    fs::remove(port.record);
    fs::path vchip_log = port.dir / "vchip.log";
    run_result chip = run_program(
        {tool.string()}, "200\n",
        hardware_env(port, (libraries / "virtual").c_str(), {"VCHIP_LOG=" + vchip_log.string()}));
    ASSERT_EQ(chip.status, 0) << chip.err;
    EXPECT_EQ(chip.out, hardware.out);
    EXPECT_EQ(read_record(port.record), lines{});
    lines chip_writes;
    ASSERT_NO_FATAL_FAILURE(chip_writes = virtual_chip_writes(vchip_log));
    EXPECT_EQ(chip_writes.size(), 220u);
    EXPECT_EQ(requests_named(chip_writes, "out 0x0378"), chip_writes);

    // Without the fake driver's device the installed tool cannot open its port.
    run_result missing =
        run_program({tool.string()}, "200\n", hardware_env(port, nullptr, {"FAKE_PPDEV_DEVICES="}));
    EXPECT_EQ(missing.out, open_failed);
    EXPECT_EQ(missing.status, 255);
}

} // namespace
