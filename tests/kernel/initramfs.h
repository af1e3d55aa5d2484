// The guest's initramfs, one for every case: busybox, the parallel-port modules of the kernel
// package fetched by fetch-kernel.sh, the project's Debian package (installed by the guest with
// dpkg, so the package is what meets the kernel) and the shared libraries ldd names for its
// binaries, a user inside and one outside the lp group, each case's script, and guest-init.sh
// as init, which runs the case the kernel command line names and powers off.
#pragma once

#include "cases.h"

#include <filesystem>
#include <string>
#include <vector>

struct initramfs_parts {
    std::filesystem::path package;     // the project's .deb
    std::filesystem::path helper;      // guest_helper, built
    std::filesystem::path kernel;      // fetch-kernel.sh's folder
    std::filesystem::path init_script; // guest-init.sh
};

// The modules of `wanted` with what they depend on, each after its dependencies, as the
// .modinfo section of each file in module_dir names them.
std::vector<std::string> module_order(const std::filesystem::path& module_dir,
                                      const std::vector<std::string>& wanted);

// The case's script for the guest: its modules loaded in order, its ports marked, its runs.
std::string case_script(const kernel_case& c, const std::filesystem::path& module_dir);

// The library a line of ldd's output names by path ("name => /path (0x...)" or
// "/path (0x...)"), or empty.
std::string ldd_library(const std::string& line);

// Stages the guest's files under work/stage and packs them into work/initramfs.cpio, whose
// path it returns. Ends the program if a part is missing.
std::filesystem::path make_initramfs(const initramfs_parts& parts,
                                     const std::filesystem::path& work);
