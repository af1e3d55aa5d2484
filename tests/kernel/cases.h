// The cases of the real-kernel suite, each one boot, and what each checks in what the boot gave
// back. A case's guest script (cases/NAME.sh in the initramfs) loads its modules, marks the
// ports, then runs `script` with guest-init.sh's helpers.
#pragma once

#include "boot.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using faults = std::vector<std::string>;

struct kernel_case {
    std::string name;
    std::string proves;
    std::vector<unsigned> ports; // the emulated ports' I/O bases
    // parport_pc's io= parameter; "": its own probing; none: parport_pc is not loaded.
    std::optional<std::string> io;
    std::vector<std::string>
        modules;        // loaded besides parport and parport_pc: "name [parameter...]"
    std::string script; // the guest's shell, after the modules and the marks
    faults (*check)(const boot_result&, const kernel_case&);
    std::string expected_err; // the tool's standard error, for the checks that expect one
};

extern const std::vector<kernel_case> kernel_cases;

struct guest_input {
    const char* name; // under /inputs in the guest
    std::string bytes;
};

extern const std::vector<guest_input> guest_inputs;

// The guest's users: one inside and one outside the lp group.
extern const char* const guest_passwd;
extern const char* const guest_group;

// Every module a case may load; their files go into the initramfs.
extern const std::vector<std::string> guest_modules;

// lc75824-decode, which the session case feeds the trace.
extern std::filesystem::path decoder_program;

// What is wrong with the case's boot: no results, a set-up step that failed, its checks.
faults case_faults(const kernel_case& c, const boot_result& r);
