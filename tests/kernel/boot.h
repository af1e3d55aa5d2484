// One boot of a case: qemu-system-x86_64 under software emulation with Debian's kernel, the
// suite's initramfs and the case's emulated parallel ports; the guest's files come back over
// the second serial port, the emulator's trace of the ports' register writes into a file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// qemu's command line for the case `name`, with its files in case_dir. kernel_dir is the folder
// fetch-kernel.sh prints.
std::vector<std::string> qemu_command(const std::filesystem::path& kernel_dir,
                                      const std::filesystem::path& image,
                                      const std::filesystem::path& case_dir,
                                      const std::string& name, const std::vector<unsigned>& ports);

// What one boot gave back.
struct boot_result {
    std::map<std::string, std::string> files; // the guest's files, by name
    std::vector<std::string> damaged;         // files whose transfer did not decode
    std::vector<std::string> trace_lines;     // the emulator's trace, one event a line
    double seconds = 0;                       // the boot, start to power-off
    std::filesystem::path case_dir;
};

// The boot's files, read from case_dir after qemu has ended.
boot_result read_boot(const std::filesystem::path& case_dir, double seconds);

// The guest's file, if it sent it.
std::optional<std::string> guest_file(const boot_result& r, const std::string& name);
// The guest's file, empty if it sent none.
std::string guest_text(const boot_result& r, const std::string& name);
// The exit status guest-init.sh noted in NAME.status, if any.
std::optional<int> guest_status(const boot_result& r, const std::string& name);
