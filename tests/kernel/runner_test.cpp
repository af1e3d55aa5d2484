// The real-kernel suite's own reading of what a boot gives back: the guest's files off the
// serial line, the emulator's trace cut at the marker steps, the tool's echo, and the staging
// choices (module order, ldd's libraries). A fault here would pass or fail kernel cases for the
// wrong reason, so each is shown on a small fixture.
#include "cases.h"
#include "guest_files.h"
#include "initramfs.h"
#include "port_trace.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct base64_case {
    const char* text;
    bool decodes;
    std::string bytes;
};

TEST(KernelGuestFiles, Base64AsBusyboxWritesIt) {
    const base64_case cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        // Line ends, as the serial line turns them, are not part of the text.
        {"QUJD\r\nRA==", true, "ABCD"},
        // Every byte value comes back, the tool's Latin-1 text among them.
        {"6S8A/w==", true, std::string("\xe9/\0\xff", 4)},
        {"QQ=", false, ""},
        {"QUJ", false, ""},
        {"Q===", false, ""},
        {"QQ==QQ==", false, ""},
        {"QQ=A", false, ""},
    };
    for (const base64_case& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(base64_decode(c.text, bytes), c.decodes) << c.text;
        if (c.decodes) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(KernelGuestFiles, FilesComeBackByNameEmptyOnesIncluded) {
    const std::string serial = "boot noise\r\n"
                               "@file hardware.out\r\nT3V2ZXJ0dXJl\r\nIHJhdOkuCg==\r\n@end\r\n"
                               "@file hardware.err\r\n@end\r\n"
                               "@file dmesg\r\nbm90IGJhc2U2NA=\r\n@end\r\n"
                               "@file cut.off\r\nQUJD\r\n";
    guest_files sent = parse_guest_files(serial);
    ASSERT_EQ(sent.files.size(), 2u);
    EXPECT_EQ(sent.files["hardware.out"], "Ouverture rat\xe9.\n");
    ASSERT_EQ(sent.files.count("hardware.err"), 1u);
    EXPECT_EQ(sent.files["hardware.err"], "");
    EXPECT_EQ(sent.damaged, std::vector<std::string>{"dmesg"});
}

// Probing before the first marker, the case's own writes, a marker of the other port's
// (still step 1), control-register writes, then step 2.
const std::vector<std::string> trace_fixture = {
    "parallel_ioport_write write [SW] addr 0x00 val 0xaa",
    "parallel_ioport_write write [SW] addr 0x02 val 0x0c",
    "parallel_ioport_write write [SW] addr 0x00 val 0xc1",
    "parallel_ioport_write write [SW] addr 0x00 val 0x31",
    "parallel_ioport_write write [SW] addr 0x02 val 0x04",
    "parallel_ioport_write write [SW] addr 0x00 val 0x00",
    "parallel_ioport_write write [SW] addr 0x02 val 0x0c",
    "parallel_ioport_write write [SW] addr 0x00 val 0x05",
    "some other line",
    "parallel_ioport_write write [SW] addr 0x00 val 0xc2",
    "parallel_ioport_write write [SW] addr 0x00 val 0x07",
};

TEST(KernelTrace, WritesAreCutAtTheMarkers) {
    EXPECT_EQ(step_writes(trace_fixture, 1), (std::vector<unsigned>{0x00, 0x05}));
    EXPECT_EQ(step_writes(trace_fixture, 2), (std::vector<unsigned>{0x07}));
    EXPECT_EQ(step_writes(trace_fixture, 3), std::vector<unsigned>{});
    // Every register of the step, for the checks on the control register.
    using written = std::vector<std::pair<unsigned, unsigned>>;
    auto registers = [](unsigned step) {
        written all;
        for (const register_write& w : step_register_writes(trace_fixture, step))
            all.emplace_back(w.offset, w.value);
        return all;
    };
    EXPECT_EQ(registers(1), (written{{2, 0x04}, {0, 0x00}, {2, 0x0c}, {0, 0x05}}));
    EXPECT_EQ(registers(2), (written{{0, 0x07}}));
    EXPECT_EQ(step_trace(trace_fixture, 1),
              (std::vector<std::string>{trace_fixture[5], trace_fixture[6], trace_fixture[7],
                                        trace_fixture[8]}));
}

TEST(KernelTrace, MarkersNameTheirStepOnly) {
    EXPECT_EQ(marker_step(0xc1), 1u);
    EXPECT_EQ(marker_step(0x3f), 15u);
    // A step 0 marker is no marker, nor is a line byte or a value the kernel's probe writes.
    for (unsigned value : {0xc0u, 0x30u, 0x07u, 0x51u, 0xaau, 0xf0u, 0xffu})
        EXPECT_EQ(marker_step(value), 0u) << value;
}

TEST(KernelTrace, OnlyWriteEventsAreRead) {
    std::optional<register_write> w =
        parse_write("parallel_ioport_write write [SW] addr 0x02 val 0x1c");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->offset, 2u);
    EXPECT_EQ(w->value, 0x1cu);
    EXPECT_FALSE(parse_write("parallel_ioport_read read [SW] addr 0x01 val 0x7f"));
    EXPECT_FALSE(parse_write("parallel_ioport_write write [SW] addr 0x val 0x1c"));
}

std::string echo_of(unsigned count, char digit) {
    std::string text;
    for (unsigned i = 0; i < count; ++i)
        text += std::string(1, digit) + " ";
    return text;
}

TEST(KernelEcho, RunsOfAHundredLineBytesAreTheEcho) {
    // The menu's numbers never make such a run; a transfer always does.
    std::string out =
        "choix: " + echo_of(100, '5') + "\nstatus " + echo_of(99, '3') + "\n" + echo_of(101, '7');
    std::vector<unsigned> changes = line_changes(out);
    ASSERT_EQ(changes.size(), 201u);
    EXPECT_EQ(changes[0], 5u);
    EXPECT_EQ(changes[100], 7u);
    // 8 is no line byte: it ends the run.
    EXPECT_EQ(line_changes(echo_of(60, '1') + "8 " + echo_of(60, '1')).size(), 0u);
}

TEST(KernelEcho, AccessLogWritesAtOneBase) {
    EXPECT_EQ(access_log_writes("out 0x0378 0x0005\nout 0x0278 0x0001\nin 0x0379 0x0078\n"
                                "out 0x0378 0x0007\n",
                                0x378),
              (std::vector<unsigned>{5, 7}));
}

TEST(KernelStaging, LddLibrariesByPath) {
    EXPECT_EQ(ldd_library("\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x00007f0000000000)"),
              "/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(ldd_library("\t/lib64/ld-linux-x86-64.so.2 (0x00007f0000000000)"),
              "/lib64/ld-linux-x86-64.so.2");
    EXPECT_EQ(ldd_library("\tlinux-vdso.so.1 (0x00007ffd00000000)"), "");
    EXPECT_EQ(ldd_library("\tnot a dynamic executable"), "");
}

void write_module(const fs::path& dir, const std::string& name, const std::string& depends) {
    using namespace std::string_literals;
    std::ofstream(dir / (name + ".ko"), std::ios::binary) << "\x7f"
                                                             "ELF\0license=GPL\0depends="s
                                                          << depends << "\0name="s << name << '\0';
}

TEST(KernelStaging, ModulesLoadAfterWhatTheyDependOn) {
    fs::path dir = fs::temp_directory_path() / ("runner_test." + std::to_string(getpid()));
    fs::create_directories(dir);
    write_module(dir, "parport", "");
    write_module(dir, "parport_pc", "parport");
    write_module(dir, "ppdev", "parport");
    write_module(dir, "lp", "parport");
    write_module(dir, "leaf", "ppdev,parport_pc");
    EXPECT_EQ(module_order(dir, {"leaf", "lp"}),
              (std::vector<std::string>{"parport", "ppdev", "parport_pc", "leaf", "lp"}));

    // A case's script names parport_pc's ports unless it probes for itself, and each module's
    // parameters on its own line.
    kernel_case c{"c",     "proves", {0x378, 0x278}, "0x278,0x378", {"ppdev dyndbg=+p"}, " run \n",
                  nullptr, ""};
    EXPECT_EQ(case_script(c, dir), "# proves\nset -x\nload parport\n"
                                   "load parport_pc io=0x278,0x378 irq=none\n"
                                   "load ppdev dyndbg=+p\nports='0x378 0x278'\nmark 1\nrun\n");
    c.io = "";
    c.ports = {};
    EXPECT_EQ(case_script(c, dir), "# proves\nset -x\nload parport\nload parport_pc\n"
                                   "load ppdev dyndbg=+p\nports=''\nmark 1\nrun\n");
    c.io = std::nullopt;
    EXPECT_EQ(case_script(c, dir),
              "# proves\nset -x\nload parport\nload ppdev dyndbg=+p\nports=''\nmark 1\nrun\n");
    fs::remove_all(dir);
}

} // namespace
