// What the hardware port library says on standard error at load, at a failed write and at
// release, written down from the user's side for the tests that run it (over the fake driver
// and on a real kernel).
#pragma once

#include <cstdio>
#include <string>

namespace library_texts {

// The base in messages: 0x378, 0xD010.
inline std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The load's line: the device claimed and the base it answers; `kernel_base` when the kernel has
// the port elsewhere.
inline std::string claimed(const std::string& device = "/dev/parport0", unsigned base = 0x378,
                           unsigned kernel_base = 0) {
    std::string at = kernel_base != 0 ? " (the kernel has it at " + hex(kernel_base) + ")" : "";
    return "inpout32: hardware port: " + device + " claimed at base " + hex(base) + at +
           ", real lines are driven\n";
}

// The first write the driver refuses, said once.
inline std::string write_failed(const std::string& reason,
                                const std::string& device = "/dev/parport0",
                                const std::string& register_name = "data") {
    return "inpout32: hardware port: cannot write the " + register_name + " register of " + device +
           ": " + reason +
           "; the chip may not get what the tool shows (failed writes are counted at the end)\n";
}

// The release's count.
inline std::string writes_failed(unsigned long long failed, unsigned long long all) {
    return "inpout32: hardware port: " + std::to_string(failed) + " of " + std::to_string(all) +
           " writes failed\n";
}

inline const std::string load_modules =
    "load the kernel modules ppdev and parport_pc (sudo modprobe -a parport_pc ppdev)";

// A base that no port of the kernel's has; `ports` as the kernel lists them ("/dev/parport0 at
// 0x378, ..."), empty for none.
inline std::string no_port_at(unsigned base, const std::string& ports) {
    std::string head = "inpout32: no parallel port at " + hex(base) + " (LC75824_PORT_BASE)";
    if (ports.empty())
        return head + ": the kernel reports no parallel port; " + load_modules + "\n";
    return head + "; the kernel's ports: " + ports +
           "; set LC75824_PORT_BASE to one of their bases, or LC75824_PARPORT to the card's "
           "device\n";
}

} // namespace library_texts
