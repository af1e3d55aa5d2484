// The hardware port library loaded as the tool loads it (port_library_load, which asks the
// library whether it accepts the load), in a process running over the fake ppdev driver:
// what the library asks of the driver at load, for each register access, and at release.
#include "library_texts.h"
#include "port/library.h"
#include "portlib/inpout32.h"
#include "portmap/port_map.h"
#include "record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

// Runs the hardware library through load, register access and release, and checks two outputs: the
// list of driver requests the fake driver recorded, and the exact text on standard error. The
// fixture gives a test its own record file and pretend /proc folder, and passes settings to the
// library and the fake driver through environment variables, so these must be set before load()
// and cleared afterwards. Parameterized suites walk tables of routings, refusals and ignored
// settings; plain tests cover the life of a claim and failed writes. main must first restart the
// process with the fake driver preloaded, and the fixture refuses to run a test without it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

// The detour through void (*)(void) keeps GCC's function cast warning quiet, as that type is
// accepted as a generic function pointer. A null from GetProcAddress stays null, which load()
// relies on. Nothing checks that Entry matches the exported function's signature; the caller must
// name the right type.
template <typename Entry> Entry entry(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// Shared ground for all the tests here. The environment and the loaded library belong to the whole
// process, so SetUp and TearDown both clear the settings: a value left behind would change what
// the next test's load does.
class HardwarePort : public testing::Test {
  protected:
    void SetUp() override {
        // Without the fake driver the library would reach for this machine's real ports.
        const char* preload = std::getenv("LD_PRELOAD");
        // A failed assertion in SetUp makes GoogleTest skip the test body, so load() is not
        // reached. The comparison is with the whole variable: a longer preload list that merely
        // contains the fake driver is refused too.
        ASSERT_TRUE(preload != nullptr && std::strcmp(preload, FAKE_PPDEV) == 0);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterized tests have slashes in their names, as in Cases/HardwarePortRouting, which
        // would turn one scratch folder into nested ones.
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        dir = scratch_dir(name);
        record_file = dir / "record";
        proc = dir / "proc";
        // The folder starts empty, so the kernel reports no port until a test calls
        // write_kernel_base. The default device parport0 still exists then, and the library takes
        // it for base 0x378.
        fs::create_directories(proc);
        setenv("FAKE_PPDEV_RECORD", record_file.c_str(), 1);
        setenv("FAKE_PPDEV_PROC", proc.c_str(), 1);
        setenv("FAKE_PPDEV_DEVICES", "/dev/parport0", 1);
        // Values inherited from the shell that started the tests would otherwise change which
        // device is opened or make requests fail.
        unsetenv("FAKE_PPDEV_FAULT");
        unsetenv("LC75824_PARPORT");
        unsetenv("LC75824_PORT_BASE");
        unset_virtual_settings();
    }

    void TearDown() override {
        // Still set when a test stopped at a failed assertion before its release(). The library
        // goes first, while the fake driver's variables are in place, because releasing the port
        // makes driver calls of its own.
        if (handle != nullptr)
            FreeLibrary(handle);
        for (const char* name : {"FAKE_PPDEV_RECORD", "FAKE_PPDEV_PROC", "FAKE_PPDEV_DEVICES",
                                 "FAKE_PPDEV_FAULT", "LC75824_PARPORT", "LC75824_PORT_BASE"})
            unsetenv(name);
        unset_virtual_settings();
    }

    static void unset_virtual_settings() {
        // Names are gathered first and removed afterwards, since unsetenv moves the entries of
        // environ and a walk that removed as it went could skip some. From "VCHIP_LOG=a.log" the
        // part before the equals sign, VCHIP_LOG, is kept.
        std::vector<std::string> names;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string e = *entry;
            if (e.starts_with("VCHIP_"))
                names.push_back(e.substr(0, e.find('=')));
        }
        for (const std::string& name : names)
            unsetenv(name.c_str());
    }

    // The kernel's ports as the fake /proc reports them, each device present.
    void kernel_has(const std::vector<std::pair<int, unsigned>>& ports) {
        // Ports 0 and 2 give "/dev/parport0:/dev/parport2". With no ports the string stays empty,
        // which replaces SetUp's default and leaves no device at all.
        std::string devices;
        for (const auto& [number, base] : ports) {
            write_kernel_base(proc, number, base);
            devices +=
                (devices.empty() ? "/dev/parport" : ":/dev/parport") + std::to_string(number);
        }
        setenv("FAKE_PPDEV_DEVICES", devices.c_str(), 1);
    }

    // True only when the library accepted the load and both entry points were found. If an entry
    // is missing, handle stays set so that TearDown still unloads the library. Call release()
    // before loading again, or the first handle is lost.
    bool load() {
        handle = port_library_load(HARDWARE_LIBRARY);
        if (handle == nullptr)
            return false;
        in = entry<inp32_entry>(handle, "Inp32");
        out = entry<out32_entry>(handle, "Out32");
        return in != nullptr && out != nullptr;
    }

    // Clearing the handle keeps TearDown from freeing the library a second time. The in and out
    // pointers are left as they were and must not be called until the next load() has fetched them
    // again.
    void release() {
        FreeLibrary(handle);
        handle = nullptr;
    }

    lines record() const { return read_record(record_file); }

    fs::path dir, record_file, proc;
    HMODULE handle = nullptr;
    inp32_entry in = nullptr;
    out32_entry out = nullptr;
};

// The record is compared whole at each stage, so an additional driver request fails the test as
// surely as a missing one.
TEST_F(HardwarePort, ClaimsAtLoadWritesWithOneRequestAndReleasesAtFreeLibrary) {
    ASSERT_TRUE(load());
    // The claim is already there before the first access: a port that cannot be had is found out
    // at load, not in the middle of a transfer.
    EXPECT_EQ(record(), (lines{"open /dev/parport0", "PPCLAIM /dev/parport0"}));

    out(0x378, 5);
    EXPECT_EQ(record(),
              (lines{"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x05"}));

    release();
    lines once = {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x05",
                  "PPRELEASE /dev/parport0", "close /dev/parport0"};
    EXPECT_EQ(record(), once);

    // Unloading really ended the library's state: loading again claims the port again.
    ASSERT_TRUE(load());
    release();
    // The record file keeps growing across loads, so the second round is expected after the first.
    // It has no PPWDATA line because nothing is written between its load and its release.
    lines twice = once;
    for (const char* line : {"open /dev/parport0", "PPCLAIM /dev/parport0",
                             "PPRELEASE /dev/parport0", "close /dev/parport0"})
        twice.push_back(line);
    EXPECT_EQ(record(), twice);
}

using HardwarePortDeathTest = HardwarePort;

// EXPECT_EXIT runs the block in a child process, so this process never loads the library and its
// handle stays null. The child's requests are seen through the record file. A failed load leaves
// by _Exit(3), which runs no exit handlers and differs from the expected code 0, while std::exit
// runs the handlers and static destructors that the release depends on.
TEST_F(HardwarePortDeathTest, ReleasesWhenTheProcessEndsWithoutFreeLibrary) {
    EXPECT_EXIT(
        {
            if (!load())
                std::_Exit(3);
            out(0x378, 6);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(record(),
              (lines{"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x06",
                     "PPRELEASE /dev/parport0", "close /dev/parport0"}));
}

// The open has succeeded by the time the claim fails, so the device must be closed, and no
// PPRELEASE may follow because nothing was claimed. The message leaves out LC75824_PARPORT, as the
// user did not choose this device.
TEST_F(HardwarePort, RefusesTheLoadAndClosesTheDeviceWhenTheClaimFails) {
    setenv("FAKE_PPDEV_FAULT", "claim:EBUSY", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "inpout32: cannot claim /dev/parport0: Device or resource busy; another "
                   "program or driver holds the port\n");
    EXPECT_EQ(record(),
              (lines{"open /dev/parport0", "PPCLAIM /dev/parport0 EBUSY", "close /dev/parport0"}));
}

// One register access: a write of `value`, or a read expected to give `value`.
struct access {
    char kind; // 'w' or 'r'
    // Unsigned, so that the tables can hold bases such as 0xE010 as they are written; the test
    // converts to the signed type at the call.
    uint16_t address;
    // Wider than a register on purpose: writing 0x1234 must reach the driver as 0x34, and 0xFF80
    // as 0x80.
    uint16_t value;
};

// One complete run: the setup, the accesses in order, and what must be seen of them. The two
// expected texts are kept apart so that a message that comes at the wrong moment fails the test.
struct routing_case {
    const char* name;
    // When empty, parport0 answers 0x378 and parport1 answers 0x278. Reports override that: with
    // parport0 at 0x278 and parport1 at 0x378, a write to 0x378 goes to parport1.
    std::vector<std::pair<int, unsigned>> kernel_bases; // port number, reported base
    // Separated by colons and independent of kernel_bases, so a device can exist without a
    // reported base.
    const char* devices;                                // the devices that exist
    const char* setting;                                // LC75824_PARPORT, or null
    // Null leaves the variable unset, while "" sets it to nothing; the last case expects both to
    // behave alike.
    const char* base;                                   // LC75824_PORT_BASE, or null
    std::vector<access> accesses;
    // Ports opened during the accesses appear at the point of their first use, and at the end they
    // are released in the order they were opened.
    lines record;             // everything from the load to FreeLibrary
    std::string announcement; // standard error at the load
    std::string errors;       // standard error during the accesses
};

// Expected when the load went well on the first port but the second device is missing. In the case
// that uses it 0x278 is written twice, yet there is one open attempt and one message: the failure
// is remembered.
const std::string late_open_missing =
    "inpout32: cannot open /dev/parport1: No such file or directory; load the kernel modules "
    "ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)\n";

// Offsets from a base choose the register: 0 is data, 1 status, 2 control. In the first case 0x378
// and 0x37A are written and read back and 0x379 is read, while a write to 0x379, 0x377, 0x37B or
// 0x3BC causes no request, and reading 0x37B gives 0xFF without asking the driver. With base
// setting 0xD010 alone, 0x378 is no longer answered; with a named device as well, 0xD010, the
// device's own 0xD000 and 0x278 all reach it.
const routing_case routing_cases[] = {
    {"first_port_registers_and_nothing_else",
     {},
     "/dev/parport0",
     nullptr,
     nullptr,
     {{'w', 0x378, 0x1234},
      {'r', 0x378, 0x34},
      {'w', 0x37A, 0x0B},
      {'r', 0x37A, 0x0B},
      {'r', 0x379, 0x7F},
      {'w', 0x379, 0x09},
      {'w', 0x377, 0x01},
      {'w', 0x37B, 0x01},
      {'r', 0x37B, 0xFF},
      {'w', 0x3BC, 0x01},
      {'w', 0x378, 0xFF80}},
     {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x34",
      "PPRDATA /dev/parport0 0x34", "PPWCONTROL /dev/parport0 0x0b",
      "PPRCONTROL /dev/parport0 0x0b", "PPRSTATUS /dev/parport0 0x7f", "PPWDATA /dev/parport0 0x80",
      "PPRELEASE /dev/parport0", "close /dev/parport0"},
     library_texts::claimed(),
     ""},
    {"second_port_opened_at_its_first_access",
     {},
     "/dev/parport0:/dev/parport1",
     nullptr,
     nullptr,
     {{'w', 0x378, 1}, {'w', 0x278, 2}, {'w', 0x27A, 3}, {'r', 0x279, 0x7F}},
     {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x01",
      "open /dev/parport1", "PPCLAIM /dev/parport1", "PPWDATA /dev/parport1 0x02",
      "PPWCONTROL /dev/parport1 0x03", "PPRSTATUS /dev/parport1 0x7f", "PPRELEASE /dev/parport0",
      "close /dev/parport0", "PPRELEASE /dev/parport1", "close /dev/parport1"},
     library_texts::claimed(),
     ""},
    {"bases_follow_the_kernel_reports",
     {{0, 0x278}, {1, 0x378}},
     "/dev/parport0:/dev/parport1",
     nullptr,
     nullptr,
     {{'w', 0x378, 1}, {'w', 0x278, 2}},
     {"open /dev/parport1", "PPCLAIM /dev/parport1", "PPWDATA /dev/parport1 0x01",
      "open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x02",
      "PPRELEASE /dev/parport1", "close /dev/parport1", "PPRELEASE /dev/parport0",
      "close /dev/parport0"},
     library_texts::claimed("/dev/parport1"),
     ""},
    {"a_lone_port_at_0x278_answers_both_bases",
     {{0, 0x278}},
     "/dev/parport0:/dev/parport1",
     nullptr,
     nullptr,
     {{'w', 0x378, 1}, {'w', 0x278, 2}},
     {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x01",
      "PPWDATA /dev/parport0 0x02", "PPRELEASE /dev/parport0", "close /dev/parport0"},
     library_texts::claimed("/dev/parport0", 0x378, 0x278),
     ""},
    {"card_above_0x8000_answers_at_its_own_base",
     {{0, 0xE010}},
     "/dev/parport0",
     nullptr,
     nullptr,
     {{'w', 0xE010, 5},
      {'w', 0xE012, 0x0C},
      {'r', 0xE011, 0x7F},
      {'r', 0xE010, 0x05},
      {'w', 0xE013, 1},
      {'w', 0x378, 6},
      {'w', 0x278, 7},
      {'w', 0x278, 8}},
     {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x05",
      "PPWCONTROL /dev/parport0 0x0c", "PPRSTATUS /dev/parport0 0x7f", "PPRDATA /dev/parport0 0x05",
      "PPWDATA /dev/parport0 0x06", "open /dev/parport1 ENOENT", "PPRELEASE /dev/parport0",
      "close /dev/parport0"},
     library_texts::claimed("/dev/parport0", 0x378, 0xE010),
     late_open_missing},
    {"setting_names_the_device_for_both_bases_and_its_own",
     {{0, 0x378}, {2, 0xD000}},
     "/dev/parport0:/dev/parport2",
     "/dev/parport2",
     nullptr,
     {{'w', 0x378, 1}, {'w', 0x278, 2}, {'w', 0xD000, 3}, {'w', 0xD002, 4}, {'r', 0xD001, 0x7F}},
     {"open /dev/parport2", "PPCLAIM /dev/parport2", "PPWDATA /dev/parport2 0x01",
      "PPWDATA /dev/parport2 0x02", "PPWDATA /dev/parport2 0x03", "PPWCONTROL /dev/parport2 0x04",
      "PPRSTATUS /dev/parport2 0x7f", "PPRELEASE /dev/parport2", "close /dev/parport2"},
     library_texts::claimed("/dev/parport2", 0x378, 0xD000),
     ""},
    {"setting_with_another_name_answers_the_two_bases",
     {{0, 0xD000}},
     "/dev/parport0:/dev/lc75824-port",
     "/dev/lc75824-port",
     nullptr,
     {{'w', 0x378, 1}, {'w', 0x278, 2}, {'w', 0xD000, 3}},
     {"open /dev/lc75824-port", "PPCLAIM /dev/lc75824-port", "PPWDATA /dev/lc75824-port 0x01",
      "PPWDATA /dev/lc75824-port 0x02", "PPRELEASE /dev/lc75824-port", "close /dev/lc75824-port"},
     library_texts::claimed("/dev/lc75824-port"),
     ""},
    {"base_setting_moves_the_first_port_to_the_card_at_that_base",
     {{0, 0x378}, {1, 0xD010}},
     "/dev/parport0:/dev/parport1",
     nullptr,
     "0xD010",
     {{'w', 0xD010, 1}, {'w', 0xD012, 0x0C}, {'r', 0xD011, 0x7F}, {'w', 0x378, 2}},
     {"open /dev/parport1", "PPCLAIM /dev/parport1", "PPWDATA /dev/parport1 0x01",
      "PPWCONTROL /dev/parport1 0x0c", "PPRSTATUS /dev/parport1 0x7f", "PPRELEASE /dev/parport1",
      "close /dev/parport1"},
     library_texts::claimed("/dev/parport1", 0xD010),
     ""},
    {"base_setting_in_decimal_served_by_the_named_device",
     {{0, 0x378}, {2, 0xD000}},
     "/dev/parport0:/dev/parport2",
     "/dev/parport2",
     "53264",
     {{'w', 0xD010, 1}, {'w', 0xD000, 2}, {'w', 0x278, 3}},
     {"open /dev/parport2", "PPCLAIM /dev/parport2", "PPWDATA /dev/parport2 0x01",
      "PPWDATA /dev/parport2 0x02", "PPWDATA /dev/parport2 0x03", "PPRELEASE /dev/parport2",
      "close /dev/parport2"},
     library_texts::claimed("/dev/parport2", 0xD010, 0xD000),
     ""},
    {"base_setting_at_the_standard_base",
     {{0, 0x278}, {1, 0x378}},
     "/dev/parport0:/dev/parport1",
     nullptr,
     "0x378",
     {{'w', 0x378, 1}},
     {"open /dev/parport1", "PPCLAIM /dev/parport1", "PPWDATA /dev/parport1 0x01",
      "PPRELEASE /dev/parport1", "close /dev/parport1"},
     library_texts::claimed("/dev/parport1"),
     ""},
    {"empty_base_setting_is_unset",
     {},
     "/dev/parport0",
     nullptr,
     "",
     {{'w', 0x378, 1}},
     {"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x01",
      "PPRELEASE /dev/parport0", "close /dev/parport0"},
     library_texts::claimed(),
     ""},
};

// GoogleTest finds this by the argument's type when it reports a parameter; without it a failure
// would show the struct's raw bytes.
void PrintTo(const routing_case& c, std::ostream* os) {
    *os << c.name;
}

class HardwarePortRouting : public HardwarePort,
                            public testing::WithParamInterface<routing_case> {};

TEST_P(HardwarePortRouting, SendsEachAddressToItsDeviceRegister) {
    const routing_case& c = GetParam();
    // kernel_has() is not used here because it would derive the device list from the bases, and
    // several cases need the two to differ.
    for (const auto& [number, base] : c.kernel_bases)
        write_kernel_base(proc, number, base);
    setenv("FAKE_PPDEV_DEVICES", c.devices, 1);
    if (c.setting != nullptr)
        setenv("LC75824_PARPORT", c.setting, 1);
    if (c.base != nullptr)
        setenv("LC75824_PORT_BASE", c.base, 1);

    testing::internal::CaptureStderr();
    bool loaded = load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.announcement);
    // Checked after the captured text is compared, so a refused load also shows its message. It
    // has to stop the test, since in and out would be null.
    ASSERT_TRUE(loaded);
    // GoogleTest allows one capture of standard error at a time, so the load's must be fetched
    // before this one begins.
    testing::internal::CaptureStderr();
    for (const access& a : c.accesses) {
        // The entry points take signed 16-bit numbers, so 0xE010 is passed as -8176 and the
        // library has to turn it back into the same address. The value read is converted the other
        // way before it is compared.
        auto address = static_cast<int16_t>(a.address);
        if (a.kind == 'w')
            out(address, static_cast<int16_t>(a.value));
        else
            EXPECT_EQ(static_cast<uint16_t>(in(address)), a.value)
                << "read of 0x" << std::hex << a.address;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
    // Must come before the record is read, as the expected lines end with the release and close of
    // the open ports.
    release();
    EXPECT_EQ(record(), c.record);
}

// The case name becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HardwarePortRouting, testing::ValuesIn(routing_cases),
                         [](const testing::TestParamInfo<routing_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

struct base_refusal_case {
    const char* name;
    std::vector<std::pair<int, unsigned>> kernel_bases; // port number, reported base
    const char* base;                                   // LC75824_PORT_BASE
    std::string message;
};

// The accepted form is taken from port_base_form rather than spelled out, so the expected text
// follows that constant when it changes.
const std::string not_a_base = std::string(" is not a port base: ") + port_base_form + "\n";

// In the malformed cases the kernel reports a port at exactly the number given, so the refusal has
// to come from the value itself: 0xD011 leaves 1 when divided by 4, and 0x80 is 128, below 256.
// The decimal 888 is 0x378 and is accepted as a base, but the one port is at 0x278.
const base_refusal_case base_refusal_cases[] = {
    {"no_port_at_the_base_lists_the_kernels_ports",
     {{0, 0x378}, {1, 0x278}, {3, 0xE800}},
     "0xD010",
     library_texts::no_port_at(0xD010,
                               "/dev/parport0 at 0x378, /dev/parport1 at 0x278, /dev/parport3 at "
                               "0xE800")},
    {"no_port_at_all", {}, "0xD010", library_texts::no_port_at(0xD010, "")},
    // Set, the base is that of one card: no fallback to parport0 at another base.
    {"standard_base_set_but_the_port_is_elsewhere",
     {{0, 0x278}},
     "888",
     library_texts::no_port_at(0x378, "/dev/parport0 at 0x278")},
    // The tool refuses these before loading the library; another loader gets the same answer.
    {"not_a_multiple_of_4",
     {{0, 0xD011}},
     "0xD011",
     "inpout32: LC75824_PORT_BASE=\"0xD011\"" + not_a_base},
    {"below_0x100", {{0, 0x80}}, "0x80", "inpout32: LC75824_PORT_BASE=\"0x80\"" + not_a_base},
    {"trailing_text",
     {{0, 0xD010}},
     "0xD010 ",
     "inpout32: LC75824_PORT_BASE=\"0xD010 \"" + not_a_base},
};

void PrintTo(const base_refusal_case& c, std::ostream* os) {
    *os << c.name;
}

class HardwarePortBaseRefusal : public HardwarePort,
                                public testing::WithParamInterface<base_refusal_case> {};

TEST_P(HardwarePortBaseRefusal, RefusesTheLoadWithoutOpeningAnyDevice) {
    const base_refusal_case& c = GetParam();
    kernel_has(c.kernel_bases);
    setenv("LC75824_PORT_BASE", c.base, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // An empty record shows that the base is settled from the kernel's reports alone, before a
    // device is touched.
    EXPECT_EQ(record(), lines{});
}

INSTANTIATE_TEST_SUITE_P(Cases, HardwarePortBaseRefusal, testing::ValuesIn(base_refusal_cases),
                         [](const testing::TestParamInfo<base_refusal_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The setting names one device, and the load must fail at the check of the path, at the open or at
// the claim. The record tells which step was reached.
struct device_refusal_case {
    const char* name;
    std::vector<std::pair<int, unsigned>> kernel_bases; // port number, reported base
    // A string rather than a pointer because one case builds its path: the 5 characters of "/dev/"
    // and PATH_MAX - 5 letters make PATH_MAX bytes, one more than fits with the closing null.
    std::string setting;                                // LC75824_PARPORT
    // The step and the error name with a colon between them: "open:EACCES" makes the open fail,
    // "claim:ENOTTY" the claim after a good open.
    const char* fault;                                  // FAKE_PPDEV_FAULT, or null
    std::string message;
    lines record;
};

using library_texts::named_device_refused;

// Must agree with the kernel_bases of the cases that use it, ports 0 and 2, in the order of their
// numbers.
const std::string ports_0_and_2 = "/dev/parport0 at 0x378, /dev/parport2 at 0xD010";
const std::string join_group = "Permission denied; join the group that owns the device, usually "
                               "lp (sudo usermod -aG lp $USER, then log in again)";

// A device the user named and the library cannot use: the setting is named, and the kernel's
// ports are listed to choose from (or, with none, how to get them).
const device_refusal_case device_refusal_cases[] = {
    {"missing_device_lists_the_ports_to_choose",
     {{0, 0x378}, {2, 0xD010}},
     "/dev/parport3",
     nullptr,
     named_device_refused("open", "/dev/parport3", "No such file or directory", ports_0_and_2,
                          true),
     {"open /dev/parport3 ENOENT"}},
    {"missing_device_and_no_port_at_all",
     {},
     "/dev/parport3",
     nullptr,
     named_device_refused("open", "/dev/parport3", "No such file or directory", ""),
     {"open /dev/parport3 ENOENT"}},
    {"permission_denied_keeps_its_remedy",
     {{0, 0x378}, {2, 0xD010}},
     "/dev/parport2",
     "open:EACCES",
     named_device_refused("open", "/dev/parport2", join_group, ports_0_and_2),
     {"open /dev/parport2 EACCES"}},
    {"claim_refused",
     {{0, 0x378}, {2, 0xD010}},
     "/dev/parport2",
     "claim:ENOTTY",
     named_device_refused("claim", "/dev/parport2",
                          "Inappropriate ioctl for device; it is not a parallel port the kernel's "
                          "ppdev driver serves (USB printer adapters cannot drive the lines one by "
                          "one)",
                          ports_0_and_2),
     {"open /dev/parport2", "PPCLAIM /dev/parport2 ENOTTY", "close /dev/parport2"}},
    // Opened as it stands, a bare name would be looked for in the folder the tool started from.
    {"bare_name_is_not_opened",
     {{0, 0x378}, {2, 0xD010}},
     "parport2",
     nullptr,
     "inpout32: LC75824_PARPORT is \"parport2\", which is not a device path: it must start with "
     "/dev/, such as /dev/parport0; " +
         library_texts::kernel_ports(ports_0_and_2),
     {}},
    {"relative_path_is_not_opened",
     {},
     "dev/parport0",
     nullptr,
     "inpout32: LC75824_PARPORT is \"dev/parport0\", which is not a device path: it must start "
     "with /dev/, such as /dev/parport0; " +
         library_texts::kernel_ports(""),
     {}},
    {"too_long_for_a_path",
     {{0, 0x378}},
     "/dev/" + std::string(PATH_MAX - 5, 'p'),
     nullptr,
     "inpout32: LC75824_PARPORT is " + std::to_string(PATH_MAX) +
         " bytes long, too long for a device path (at most " + std::to_string(PATH_MAX - 1) +
         "); " + library_texts::kernel_ports("/dev/parport0 at 0x378"),
     {}},
};

void PrintTo(const device_refusal_case& c, std::ostream* os) {
    *os << c.name;
}

class HardwarePortDeviceRefusal : public HardwarePort,
                                  public testing::WithParamInterface<device_refusal_case> {};

TEST_P(HardwarePortDeviceRefusal, NamesTheSettingAndTheKernelsPorts) {
    const device_refusal_case& c = GetParam();
    // Also makes the listed ports the only devices that exist, which is why opening /dev/parport3
    // gives ENOENT in the cases that name it.
    kernel_has(c.kernel_bases);
    setenv("LC75824_PARPORT", c.setting.c_str(), 1);
    if (c.fault != nullptr)
        setenv("FAKE_PPDEV_FAULT", c.fault, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // Empty for a path refused by its form, a lone failed open for a device that could not be
    // opened, and open, claim and close when the claim was refused.
    EXPECT_EQ(record(), c.record);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardwarePortDeviceRefusal, testing::ValuesIn(device_refusal_cases),
                         [](const testing::TestParamInfo<device_refusal_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

struct ignored_settings_case {
    const char* name;
    // The order matters, because the message lists the names as they stand in the environment.
    // SetUp has removed earlier VCHIP_ names, so these are added afresh rather than replaced in an
    // old position.
    lines settings; // NAME=VALUE, set in this order
    bool opens;     // the port is there to be claimed
    std::string message;
};

// The prefix counts with its underscore and at the start of the name, so VCHIPLOG and MY_VCHIP_LOG
// are not mentioned. VCHIP_PANEL, set to nothing, drops out of the list of five and four names
// remain.
const ignored_settings_case ignored_settings_cases[] = {
    {"none_but_similar_names",
     {"VCHIPLOG=a.log", "MY_VCHIP_LOG=a.log"},
     true,
     library_texts::claimed()},
    {"one",
     {"VCHIP_TRANSFERS=out/transfers.log"},
     true,
     library_texts::ignored_settings("VCHIP_TRANSFERS") + library_texts::claimed()},
    // Every VCHIP_ name the environment holds with a value, in its order; an empty one is off.
    {"several_and_an_empty_one",
     {"VCHIP_VCD=w.vcd", "VCHIP_PANEL=", "VCHIP_VCD_STEP=1000", "VCHIP_CONTROL=0x2C",
      "VCHIP_LOG=a.log"},
     true,
     library_texts::ignored_settings("VCHIP_VCD, VCHIP_VCD_STEP, VCHIP_CONTROL, VCHIP_LOG") +
         library_texts::claimed()},
    {"only_empty_ones", {"VCHIP_VCD=", "VCHIP_TRANSFERS="}, true, library_texts::claimed()},
    // Said first, so that a load that then fails has told it as well.
    {"before_a_failed_open",
     {"VCHIP_TRANSFERS=t.log"},
     false,
     library_texts::ignored_settings("VCHIP_TRANSFERS") +
         "inpout32: cannot open /dev/parport0: No such file or directory; " +
         library_texts::load_modules + "\n"},
};

void PrintTo(const ignored_settings_case& c, std::ostream* os) {
    *os << c.name;
}

class HardwarePortIgnoredSettings : public HardwarePort,
                                    public testing::WithParamInterface<ignored_settings_case> {};

TEST_P(HardwarePortIgnoredSettings, AreNamedOnceAtLoad) {
    const ignored_settings_case& c = GetParam();
    for (const std::string& setting : c.settings) {
        // Split at the first equals sign. "VCHIP_PANEL=" gives an empty value, and the variable is
        // then set but empty, which is not the same as unset.
        size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    // An empty list leaves no device, so the open fails after the settings have been named.
    if (!c.opens)
        setenv("FAKE_PPDEV_DEVICES", "", 1);
    testing::internal::CaptureStderr();
    bool loaded = load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(loaded, c.opens);
    if (!loaded)
        return;
    // Once: the accesses and the release say nothing more.
    testing::internal::CaptureStderr();
    out(0x378, 1);
    release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HardwarePortIgnoredSettings,
                         testing::ValuesIn(ignored_settings_cases),
                         [](const testing::TestParamInfo<ignored_settings_case>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The port goes away after the first write: every later write is refused by the driver. The
// user hears of it at the first failure, with the reason, and of how many failed at the end;
// the writes that follow a recovery go through again and count as sent.
TEST_F(HardwarePort, FailedWritesAreToldOnceAndCountedAtRelease) {
    ASSERT_TRUE(load());
    testing::internal::CaptureStderr();
    out(0x378, 1);
    // Set while the library is loaded: the fault takes effect on the next write, without a new
    // load.
    setenv("FAKE_PPDEV_FAULT", "write:ENODEV", 1);
    out(0x378, 2);
    // A different register fails here, and still no second message is expected: the notice is
    // given once for the load, not once for each register.
    out(0x37A, 3);
    out(0x378, 4);
    std::string during = testing::internal::GetCapturedStderr();
    unsetenv("FAKE_PPDEV_FAULT");
    out(0x378, 5);
    // Neither a status write (no such register) nor an address nothing answers is a write.
    out(0x379, 6);
    out(0x3BC, 7);
    testing::internal::CaptureStderr();
    release();
    std::string at_release = testing::internal::GetCapturedStderr();

    EXPECT_EQ(during, library_texts::write_failed("No such device"));
    // Five writes count, with values 1 to 5, and those of 2, 3 and 4 failed. The writes of 6 and 7
    // reach no register and are in neither number.
    EXPECT_EQ(at_release, library_texts::writes_failed(3, 5));
    EXPECT_EQ(record(),
              (lines{"open /dev/parport0", "PPCLAIM /dev/parport0", "PPWDATA /dev/parport0 0x01",
                     "PPWDATA /dev/parport0 0x02 ENODEV", "PPWCONTROL /dev/parport0 0x03 ENODEV",
                     "PPWDATA /dev/parport0 0x04 ENODEV", "PPWDATA /dev/parport0 0x05",
                     "PPRELEASE /dev/parport0", "close /dev/parport0"}));

    // A new load starts its own count: a clean run says nothing at its release.
    ASSERT_TRUE(load());
    out(0x378, 8);
    testing::internal::CaptureStderr();
    release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A failure on the control register names that register.
TEST_F(HardwarePort, FailedControlWriteNamesItsRegister) {
    ASSERT_TRUE(load());
    setenv("FAKE_PPDEV_FAULT", "write:EIO", 1);
    testing::internal::CaptureStderr();
    out(0x37A, 0x0C);
    out(0x378, 1);
    release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              library_texts::write_failed("Input/output error", "/dev/parport0", "control") +
                  library_texts::writes_failed(2, 2));
}

} // namespace

// The program restarts itself with the fake driver preloaded ahead of everything else, so that
// the library's calls to open, close and ioctl reach it.
int main(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    // The same exact comparison as in SetUp. After the restart it matches, which is what stops the
    // program from restarting again and again.
    if (preload == nullptr || std::strcmp(preload, FAKE_PPDEV) != 0) {
        setenv("LD_PRELOAD", FAKE_PPDEV, 1);
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        // AddressSanitizer stops a program when another library is loaded ahead of its runtime, as
        // the preloaded driver is, so that check is turned off. Options already set are kept:
        // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
        setenv("ASAN_OPTIONS",
               (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        // The dynamic loader reads LD_PRELOAD when a program starts, so setting it in a running
        // process is not enough. The same arguments are passed on, before InitGoogleTest takes its
        // flags out of them, so a test filter survives. execv returns only when it fails, hence
        // the error exit below.
        execv("/proc/self/exe", argv);
        std::perror("ppdev_port_test: restart over the fake ppdev driver");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
