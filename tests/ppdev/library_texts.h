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

// The virtual chip's settings set at load, named as the environment lists them
// ("VCHIP_TRANSFERS, VCHIP_VCD").
inline std::string ignored_settings(const std::string& names) {
    return "inpout32: hardware port: " + names +
           " ignored: only the virtual chip takes VCHIP_ settings (to use it, name its folder in "
           "LD_LIBRARY_PATH)\n";
}

// The end of a refusal of LC75824_PARPORT: the kernel's ports as no_port_at lists them (empty for
// none); `missing` when the device named is not there, so that another must be named.
inline std::string kernel_ports(const std::string& ports, bool missing = false) {
    if (ports.empty())
        return "the kernel reports no parallel port; " + load_modules + "\n";
    return (missing ? "set LC75824_PARPORT to one of the kernel's ports: "
                    : "the kernel's ports: ") +
           ports + "\n";
}

// A device named by LC75824_PARPORT that cannot be opened or claimed (`action`): `reason` is the
// system's text, followed by what usually cures it unless the device is `missing`.
inline std::string named_device_refused(const std::string& action, const std::string& device,
                                        const std::string& reason, const std::string& ports,
                                        bool missing = false) {
    return "inpout32: cannot " + action + " " + device + " (LC75824_PARPORT): " + reason + "; " +
           kernel_ports(ports, missing);
}

} // namespace library_texts
