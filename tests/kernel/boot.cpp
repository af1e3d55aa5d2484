/*
 * Builds the emulator's command line for one case and, after the emulator has ended, turns the
 * files it left in the case's folder into a boot_result. The command side and the reading side
 * meet in the names results.txt and trace.log, so a change to either name must be made in both.
 * guest_file keeps a file that never came apart from an empty one; guest_text does not.
 */
#include "boot.h"

#include "guest_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as empty text, without an error, so an aborted
// boot still gives a boot_result.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

fs::path kernel_image(const fs::path& kernel_dir) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kernel_dir / "root/boot")) {
        if (entry.path().filename().string().starts_with("vmlinuz-"))
            return entry.path();
    }
    return kernel_dir / "root/boot/vmlinuz";
}

} // namespace

std::vector<std::string> qemu_command(const fs::path& kernel_dir, const fs::path& image,
                                      const fs::path& case_dir, const std::string& name,
                                      const std::vector<unsigned>& ports) {
    // The first -serial becomes ttyS0, which console= names, and the second carries the results,
    // so their order matters. A kernel panic restarts at once (panic=-1), which -no-reboot turns
    // into the emulator's end.
    std::vector<std::string> command = {
        "qemu-system-x86_64",
        "-accel",
        "tcg",
        "-nographic",
        "-nodefaults",
        "-no-reboot",
        "-monitor",
        "none",
        "-m",
        "256",
        "-kernel",
        kernel_image(kernel_dir).string(),
        "-initrd",
        image.string(),
        "-append",
        "console=ttyS0 quiet panic=-1 lccase=" + name,
        "-serial",
        "file:" + (case_dir / "console.log").string(),
        "-serial",
        "file:" + (case_dir / "results.txt").string(),
        "-trace",
        "parallel_ioport_write,file=" + (case_dir / "trace.log").string(),
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        std::string id = "parallel" + std::to_string(i);
        command.insert(command.end(), {"-chardev", "null,id=" + id, "-device",
                                       "isa-parallel,chardev=" + id + ",iobase=" + hex(ports[i])});
    }
    return command;
}

boot_result read_boot(const fs::path& case_dir, double seconds) {
    boot_result r;
    guest_files sent = parse_guest_files(file_bytes(case_dir / "results.txt"));
    r.files = std::move(sent.files);
    r.damaged = std::move(sent.damaged);
    const std::string trace = file_bytes(case_dir / "trace.log");
    for (std::string_view line : text_lines(trace))
        r.trace_lines.emplace_back(line);
    r.seconds = seconds;
    r.case_dir = case_dir;
    return r;
}

std::optional<std::string> guest_file(const boot_result& r, const std::string& name) {
    auto found = r.files.find(name);
    if (found == r.files.end())
        return std::nullopt;
    return found->second;
}

std::string guest_text(const boot_result& r, const std::string& name) {
    return guest_file(r, name).value_or("");
}

// Without the file the text is empty, sscanf gives EOF rather than 1, and the caller gets no
// status instead of 0.
std::optional<int> guest_status(const boot_result& r, const std::string& name) {
    std::string text = guest_text(r, name + ".status");
    int status = 0;
    if (std::sscanf(text.c_str(), "%d", &status) != 1)
        return std::nullopt;
    return status;
}
